kst_add_bench(bench_registry
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/registry_bench.cpp
  LIBS kst_platform)
