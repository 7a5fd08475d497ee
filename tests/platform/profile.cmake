kst_add_test(profile_ini_document_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_ini_document_test.cpp
  LIBS kst_platform)
kst_add_test(profile_string_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_string_test.cpp
  LIBS kst_platform)
kst_add_test(profile_struct_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_struct_test.cpp
  LIBS kst_platform)
kst_add_test(profile_concurrency_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_concurrency_test.cpp
  LIBS kst_platform)
