# Database readers of the scan libraries: the threat and web database images
# and the virus definitions container with its pair list.
kst_add_fuzzer(fuzz_threat_database SOURCES scan/threat_database_fuzzer.cpp LIBS kst_scan)
kst_add_fuzzer(fuzz_web_database SOURCES scan/web_database_fuzzer.cpp LIBS kst_scan)
kst_add_fuzzer(fuzz_definitions SOURCES scan/definitions_fuzzer.cpp LIBS kst_qsscan_core)
