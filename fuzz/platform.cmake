# Platform: Windows path parsing and wildcard matching on arbitrary input.
kst_add_fuzzer(fuzz_win_path SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/win_path_fuzzer.cpp LIBS kst_platform)
