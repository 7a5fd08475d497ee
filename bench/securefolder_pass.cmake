kst_add_bench(bench_securefolder_pass
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/securefolder_pass_bench.cpp
  LIBS kst_secure_folder)
