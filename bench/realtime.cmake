# Real-time protection: close-to-detection latency through the driver
# substitute and the monitor, and what the substitute costs file writers.
kst_add_bench(bench_realtime SOURCES realtime_bench.cpp LIBS kst_qsscan_core)
add_dependencies(bench_realtime qsfm)
