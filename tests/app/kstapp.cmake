# KstApp: start-up, the panel's switchboard, login states, tray, statistics.
kst_add_test(app_kstapp_test
  SOURCES command_line_test.cpp statistics_test.cpp tray_test.cpp switchboard_test.cpp
          startup_test.cpp
  LIBS kst_app)
kst_add_test(app_kstapp_process_test SOURCES kstapp_process_test.cpp LIBS kst_app)
# The tests run these built programs.
foreach(tool kst-machine)
  if(TARGET ${tool})
    add_dependencies(app_kstapp_test ${tool})
  endif()
endforeach()
foreach(tool KstApp kst-setup regsvr32 kst-reg kst-dbtool kst-machine)
  if(TARGET ${tool})
    add_dependencies(app_kstapp_process_test ${tool})
  endif()
endforeach()
kst_add_test(app_kst_setup_test SOURCES kst_setup_test.cpp LIBS kst_app)
foreach(tool kst-setup kst-dbtool)
  if(TARGET ${tool})
    add_dependencies(app_kst_setup_test ${tool})
  endif()
endforeach()
