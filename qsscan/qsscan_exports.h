// The C exports of qsscan.dll, as the main program and other callers see them.
#pragma once

#if defined(__GNUC__)
#define QSSCAN_EXPORT __attribute__((visibility("default")))
#else
#define QSSCAN_EXPORT
#endif

extern "C" {

// Tests one file by its ANSI path. 1 and the virus name (at most `size`
// bytes and a NUL) when it is infected; 0, with the buffer untouched, when
// it is not or cannot be tested. Loads the definitions at first use.
QSSCAN_EXPORT int ScanOneFile(const char* path, char* virus_name, int size);

// Loads the definitions again after an update replaced them. Always 1.
QSSCAN_EXPORT int ReloadKGDB();

// The real-time monitor. InstallMonitor: 1 when the driver service "qsfm"
// (qsfm.sys beside the program) is installed and running. UninstallMonitor:
// 1 when it was found and removed. StartMonitor: 0 when a monitor thread is
// recorded already, else 1 once one was started. StopMonitor: always 1.
QSSCAN_EXPORT int InstallMonitor();
QSSCAN_EXPORT int UninstallMonitor();
QSSCAN_EXPORT int StartMonitor();
QSSCAN_EXPORT int StopMonitor();

}  // extern "C"
