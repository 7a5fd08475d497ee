# Machine port: creating a prefix (every test does) and the lookups every
# path translation and registry write makes.
kst_add_bench(bench_machine SOURCES ${CMAKE_CURRENT_LIST_DIR}/machine_bench.cpp LIBS kst_platform)
