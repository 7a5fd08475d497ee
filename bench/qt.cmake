# The program on a display (the offscreen platform): start to panel shown,
# and the idle program's memory and processor time with the panel hidden.
kst_add_bench(bench_qt SOURCES ${CMAKE_CURRENT_LIST_DIR}/qt_bench.cpp LIBS kst_platform)
add_dependencies(bench_qt KstApp kst-setup kst-machine kst_qt skin)
