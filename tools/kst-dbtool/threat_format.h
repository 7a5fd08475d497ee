// kgseed.dat from a readable source and back.
//
// Source: blocks of "key: value" lines separated by blank lines; '#' starts a
// comment line. Keys: name, kind, type ("name", "cookie", "registry" or an
// integer), category, threat, action, description, reserved (integer,
// default 0), sample (hex bytes, once per sample; "empty" for an empty slot).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scan/threat_record.h"

namespace kst::dbtool {

struct ThreatEntry {
  scan::ThreatRecord record;         // sample count and offset are set by the writer
  std::vector<std::string> samples;  // plain bytes; "" is an empty slot
};

// Refuses, with the line ("line N: ..."), whatever BuildThreatImage would:
// a value the record cannot carry, an entry without one of the text keys.
bool ParseThreatSource(std::string_view text, std::vector<ThreatEntry>* out, std::string* error);
std::string FormatThreatSource(const std::vector<ThreatEntry>& entries);

// The database image. Fails (with a reason) on a field the format cannot
// carry: an empty text or one holding ';', '\n' or NUL, or an integer whose
// bytes hold ';' or '\n' or that is -1. The sample area is padded so that
// every sample offset is such an integer and the file has at least 1024
// bytes, which the download check asks for.
bool BuildThreatImage(const std::vector<ThreatEntry>& entries, std::string* image,
                      std::string* error);
// Entries of an image in list order (threat names, cookies, registry), with
// the samples their blocks hold.
std::vector<ThreatEntry> ReadThreatImage(std::string_view image, bool* framed = nullptr);

}  // namespace kst::dbtool
