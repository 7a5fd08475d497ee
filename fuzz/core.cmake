# The language library's reader and the placeholder check of its texts.
kst_add_fuzzer(fuzz_language_library SOURCES core/language_library_fuzzer.cpp LIBS kst_core)
