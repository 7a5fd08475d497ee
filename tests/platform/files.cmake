# Files port: pure path and name logic, then the host side in a temporary prefix.
kst_add_test(files_names_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_names_test.cpp LIBS kst_platform)
