# Shell and power ports, and the prefix's regsvr32.exe.
kst_add_test(shell_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_test.cpp LIBS kst_platform)
kst_add_test(power_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/power_test.cpp LIBS kst_platform)
add_dependencies(power_test kst-machine)

# Two in-process servers for regsvr32: one with the registration exports, one
# without any.
add_library(regsvr32_test_server SHARED ${CMAKE_CURRENT_LIST_DIR}/regsvr32_test_server.cpp)
add_library(regsvr32_test_plain SHARED ${CMAKE_CURRENT_LIST_DIR}/regsvr32_test_plain.cpp)
set_target_properties(regsvr32_test_server regsvr32_test_plain PROPERTIES PREFIX "" SUFFIX ".dll")
kst_add_test(regsvr32_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/regsvr32_test.cpp LIBS kst_platform)
add_dependencies(regsvr32_test regsvr32 regsvr32_test_server regsvr32_test_plain)
