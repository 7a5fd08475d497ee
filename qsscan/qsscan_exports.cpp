#include "qsscan/qsscan_exports.h"

#include "qsscan/driver_control.h"
#include "qsscan/monitor.h"
#include "qsscan/scan_engine.h"

namespace {

// One engine for the library's lifetime. Never destroyed: a notice thread may
// still be open when the process ends, and ending it is the process's job.
kst::qsscan::ScanEngine& LibraryEngine() {
  static auto* engine = new kst::qsscan::ScanEngine();
  return *engine;
}

kst::qsscan::Monitor& LibraryMonitor() {
  static auto* monitor = new kst::qsscan::Monitor(LibraryEngine());
  return *monitor;
}

}  // namespace

extern "C" {

int InstallMonitor() { return kst::qsscan::InstallMonitorDriver(); }

int UninstallMonitor() { return kst::qsscan::UninstallMonitorDriver(); }

int StartMonitor() { return LibraryMonitor().Start(); }

int StopMonitor() { return LibraryMonitor().Stop(); }

int ScanOneFile(const char* path, char* virus_name, int size) {
  return LibraryEngine().ScanOneFile(path, virus_name, size);
}

int ReloadKGDB() {
  LibraryEngine().Reload();
  return 1;
}

}  // extern "C"
