kst_add_bench(bench_profile
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_bench.cpp
  LIBS kst_platform)
