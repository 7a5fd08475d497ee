// Hits of a scan: copies of threat entries with the object found, and the
// virus engine's findings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scan/threat_record.h"

namespace kst::scan {

using HitList = std::vector<ThreatRecord>;

// What a scan visits, by mode: the mode picks the result file and the look of
// the result window.
enum ScanMode : int {
  kQuickScan = 0,
  kFullScan = 1,
  kCustomScan = 2,
  kActiveProtectCheck = 3,
};

// A copy of `entry` naming `object`; the integer fields stay unset.
ThreatRecord EntryHit(const ThreatRecord& entry, std::string_view object);

// A file the virus engine reports infected.
ThreatRecord VirusHit(std::string_view path, std::string_view virus_name);

}  // namespace kst::scan
