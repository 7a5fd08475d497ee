// What a scan tests objects against: the threat database and the virus
// engine of the scan engine library.
#pragma once

#include <functional>
#include <string>

#include "scan/threat_database.h"

namespace kst::scan {

// Tests one file with the virus engine: true and the virus name when it is
// infected. Called from scan threads.
using VirusTest = std::function<bool(const std::string& path, std::string* virus_name)>;

// The engine's export as the main program calls it: a zeroed 128-byte buffer
// and 127 for its size.
using ScanOneFileFunction = int (*)(const char* path, char* virus_name, int size);
VirusTest VirusTestOf(ScanOneFileFunction scan_one_file);

struct ScanContext {
  ThreatDatabase* database = nullptr;
  VirusTest virus_test;  // empty: no engine, no virus hits
  // Every hit of the file walk and of the registry scan counts in the
  // statistics ("hakpro"); off for scans the user runs outside the program.
  bool count_statistics = true;
};

}  // namespace kst::scan
