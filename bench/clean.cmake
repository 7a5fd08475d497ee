kst_add_bench(bench_clean SOURCES ${CMAKE_CURRENT_LIST_DIR}/clean_bench.cpp LIBS kst_clean)
