foreach(name semantics access classes processes tool)
  kst_add_test(registry_${name}_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/registry_${name}_test.cpp
    LIBS kst_platform)
endforeach()
add_dependencies(registry_processes_test kst-reg)
add_dependencies(registry_tool_test kst-reg)
kst_add_test(security_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/security_test.cpp
  LIBS kst_platform)
add_dependencies(security_test kst-reg)
