#include "qsscan/qsscan_exports.h"

#include "qsscan/scan_engine.h"

namespace {

// One engine for the library's lifetime. Never destroyed: a notice thread may
// still be open when the process ends, and ending it is the process's job.
kst::qsscan::ScanEngine& LibraryEngine() {
  static auto* engine = new kst::qsscan::ScanEngine();
  return *engine;
}

}  // namespace

extern "C" {

int ScanOneFile(const char* path, char* virus_name, int size) {
  return LibraryEngine().ScanOneFile(path, virus_name, size);
}

int ReloadKGDB() {
  LibraryEngine().Reload();
  return 1;
}

}  // extern "C"
