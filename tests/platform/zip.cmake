# The Zip port.
kst_add_test(zip_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/zip_test.cpp LIBS kst_platform)
