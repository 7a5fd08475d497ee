kst_add_bench(bench_securefolder
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/securefolder_bench.cpp
  LIBS kst_securefolder OpenSSL::Crypto)
