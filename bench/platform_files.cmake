# Files port: path translation and search speed.
kst_add_bench(bench_path_translation SOURCES ${CMAKE_CURRENT_LIST_DIR}/path_translation_bench.cpp LIBS kst_platform)
