kst_add_test(sync_named_mutex_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sync_named_mutex_test.cpp
  LIBS kst_platform)
