# KstApp's timer work that runs all day: the hand-off poll every 2 s, the
# website tick every 100 ms and the hook-counter collection every minute.
kst_add_bench(bench_kstapp SOURCES ${CMAKE_CURRENT_LIST_DIR}/kstapp_bench.cpp LIBS kst_app)
