// kgwseed.dat from a readable source and back.
//
// Source: one site per line, "<type> <site>", where the type is an integer
// (1 fraudulent, 2 insecure, 3 dangerous, 4 maybe insecure) or "-" for a
// record without a type; '#' starts a comment line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scan/web_database.h"

namespace kst::dbtool {

// Refuses a site or type the record format cannot carry with its line ("line N: ...").
bool ParseWebSource(std::string_view text, std::vector<scan::WebRecord>* out, std::string* error);
std::string FormatWebSource(const std::vector<scan::WebRecord>& records);

// Fails on a site or type the record format cannot carry.
bool BuildWebImage(const std::vector<scan::WebRecord>& records, std::string* image,
                   std::string* error);

}  // namespace kst::dbtool
