// The result files that keep a scan's hits between runs, one per mode:
// ScanResult.txt (quick scan and Active Protect check), ScanResult2.txt
// (full scan) and ScanResult3.txt (custom scan) in the installation folder.
// One line per hit: object;kind;category;threat;action;description CR LF.
#pragma once

#include <string>

#include "scan/scan_hit.h"

namespace kst::scan {

// Lines longer than this are not results.
inline constexpr size_t kResultLineLimit = 4095;

// "" when the installation folder is unknown.
std::string ResultFilePath(int mode);

// Appends the hits in order; false when the file cannot be written.
bool AppendResultFile(int mode, const HitList& hits);
void DeleteResultFile(int mode);

// The hits of the file; empty when it cannot be read. Lines that are too long
// or have fewer than six fields are skipped. Kind, category, threat, action
// and description never hold ';', so a line with more fields is a hit whose
// object (a path) does.
HitList ReadResultFile(int mode);
// The file's text; "" when it cannot be read.
std::string ReadResultText(int mode);
HitList ParseResultText(std::string_view text);

// The line a hit is written as, without its line end.
std::string ResultLine(const ThreatRecord& hit);

}  // namespace kst::scan
