# Threat database loading, definitions loading and the scan engine's file test.
kst_add_bench(bench_scan SOURCES scan_bench.cpp LIBS kst_scan kst_qsscan_core kst_dbformats)
