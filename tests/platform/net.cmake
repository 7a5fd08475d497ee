# Net port, against the loopback HTTP server of the test support.
kst_add_test(net_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_test.cpp LIBS kst_platform kst_loopback_http)
