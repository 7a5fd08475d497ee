/*
 * Wraps the engine export as a VirusTest; a null export gives an empty test, so the scan reports
 * no virus hits.
 */
#include "scan/scan_context.h"

namespace kst::scan {

VirusTest VirusTestOf(ScanOneFileFunction scan_one_file) {
  if (scan_one_file == nullptr) return {};
  return [scan_one_file](const std::string& path, std::string* virus_name) {
    char buffer[128] = {};
    if (scan_one_file(path.c_str(), buffer, 127) == 0) return false;
    buffer[127] = '\0';
    *virus_name = buffer;
    return true;
  };
}

}  // namespace kst::scan
