kst_add_test(profile_ini_document_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_ini_document_test.cpp
  LIBS kst_platform)
