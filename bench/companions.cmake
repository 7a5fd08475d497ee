# The website lookup and the browser add-on's decision time.
kst_add_bench(bench_companions SOURCES companions_bench.cpp
  LIBS kst_scan kst_dbformats kst_kgbho_core kst_browser_host)
