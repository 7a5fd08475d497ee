# A tiny program that tests copy into a prefix to see what a process started
# there finds out about its machine.
add_executable(machine_probe ${CMAKE_CURRENT_LIST_DIR}/machine_probe.cpp)
target_link_libraries(machine_probe PRIVATE kst_platform)

add_library(machine_probe_module SHARED ${CMAKE_CURRENT_LIST_DIR}/machine_probe_module.cpp)

foreach(name prefix create environment processes tool)
  kst_add_test(machine_${name}_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/machine_${name}_test.cpp
    LIBS kst_platform)
endforeach()
add_dependencies(machine_prefix_test machine_probe)
add_dependencies(machine_processes_test machine_probe machine_probe_module)
target_link_libraries(machine_processes_test PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(machine_tool_test kst-machine)
