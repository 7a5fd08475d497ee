# Building and extracting a self-extracting executable of a 200 MB tree
# against zip -r -8 and unzip of the same tree.
kst_add_bench(bench_sfx SOURCES ${CMAKE_CURRENT_LIST_DIR}/sfx_bench.cpp
  LIBS kst_securefolder)
add_dependencies(bench_sfx kgcab)
