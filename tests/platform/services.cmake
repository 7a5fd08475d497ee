# Services and Devices ports, with a service program that serves a device.
add_executable(service_probe ${CMAKE_CURRENT_LIST_DIR}/service_probe.cpp)
target_link_libraries(service_probe PRIVATE kst_platform)
kst_add_test(services_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/services_test.cpp LIBS kst_platform)
add_dependencies(services_test service_probe kst-machine)
