# KstApp: start-up, the panel's switchboard, login states, tray, statistics.
kst_add_test(app_kstapp_test
  SOURCES command_line_test.cpp tray_test.cpp switchboard_test.cpp
          startup_test.cpp
  LIBS kst_app)
kst_add_test(app_kstapp_process_test SOURCES kstapp_process_test.cpp LIBS kst_app)
# The tests run these built programs.
foreach(tool kst-machine)
  if(TARGET ${tool})
    add_dependencies(app_kstapp_test ${tool})
  endif()
endforeach()
add_dependencies(app_kstapp_process_test suite)
kst_add_test(app_kst_setup_test SOURCES kst_setup_test.cpp LIBS kst_app)
add_dependencies(app_kst_setup_test suite)
# Real-time protection and the password-entry gate in a running KstApp.
kst_add_test(app_kstapp_realtime_test SOURCES kstapp_realtime_test.cpp LIBS kst_platform)
add_dependencies(app_kstapp_realtime_test suite)
# The schedules with the program's own feature set.
kst_add_test(app_scan_schedule_test SOURCES scan_schedule_test.cpp LIBS kst_app_features)
# The program's own feature set behind the switchboard: the Secure Folder.
kst_add_test(app_kstapp_secure_folder_test SOURCES kstapp_secure_folder_test.cpp
  LIBS kst_app_features)
# KstApp.exe on a terminal: the console view and the ways to end it.
kst_add_test(app_kstapp_console_test SOURCES kstapp_console_test.cpp LIBS kst_app)
add_dependencies(app_kstapp_console_test suite)
