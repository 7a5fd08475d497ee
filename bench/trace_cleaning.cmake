kst_add_bench(bench_trace_cleaning SOURCES ${CMAKE_CURRENT_LIST_DIR}/trace_cleaning_bench.cpp
  LIBS kst_clean)
