# The console port, on a pseudo-terminal.
kst_add_test(console_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_test.cpp LIBS kst_platform util)
