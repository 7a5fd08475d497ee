# The COM port, with a small in-process server of its own.
add_library(com_test_server SHARED ${CMAKE_CURRENT_LIST_DIR}/com_test_server.cpp)
target_link_libraries(com_test_server PRIVATE kst_platform)
kst_server_library(com_test_server com_test_server)
kst_add_test(com_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/com_test.cpp LIBS kst_platform)
add_dependencies(com_test com_test_server regsvr32 regsvr32_test_plain)
foreach(name automation shell_ext desktop desktop_actions)
  kst_add_test(${name}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_test.cpp LIBS kst_platform)
endforeach()
