# The Full System Scan over a drive of 20,000 files (1 GB) against md5sum.
kst_add_bench(bench_system_scan SOURCES system_scan_bench.cpp
  LIBS kst_scan kst_qsscan_core kst_dbformats)
target_compile_definitions(bench_system_scan PRIVATE KESTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
