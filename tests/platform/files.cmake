# Files port: pure path and name logic, then the host side in a temporary prefix.
foreach(test names paths ops share pending replace)
  kst_add_test(files_${test}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_${test}_test.cpp LIBS kst_platform)
endforeach()
