# Auto-Update: fetching and installing definitions against curl, and the
# scan engine answering during their reload. Needs the tests' loopback server.
if(TARGET kst_loopback_http)
  kst_add_bench(bench_update SOURCES update_bench.cpp
    LIBS kst_update kst_qsscan_core kst_dbformats kst_loopback_http)
endif()
