// Tracking cookies: the cookie files of the user's Cookies folder whose
// domain the threat database lists.
#pragma once

#include <string>

#include "scan/scan_hit.h"
#include "scan/threat_database.h"

namespace kst::scan {

// Adds one hit per cookie file below the Cookies folder (subfolders too)
// whose domain equals a tracking-cookie entry, with the first such entry.
void ScanTrackingCookies(ThreatDatabase& database, HitList* hits);

// Destroys every such cookie file (a linked one loses only its link) and
// counts each in the statistics ("trcookies"). True when any was deleted.
bool DeleteTrackingCookies(ThreatDatabase& database);

// The user's Cookies folder; "" when the machine has none.
std::string CookiesFolder();

}  // namespace kst::scan
