kst_add_test(trace_stores_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/trace_stores_test.cpp
  LIBS kst_platform)
kst_add_test(url_cache_processes_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/url_cache_processes_test.cpp
  LIBS kst_platform)
