// Confirming a threat-name match by the content samples the entry names.
#pragma once

#include <memory>
#include <string_view>

#include "platform/files.h"
#include "scan/byte_source.h"
#include "scan/threat_record.h"

namespace kst::scan {

// Opens the threat database file for the samples of one scan; null when it
// is missing. The scan keeps it open for its whole walk.
std::unique_ptr<platform::File> OpenThreatDatabaseFile();

// True when the entry has no samples, or when one of its samples equals the
// first bytes of the file at `object_path`. A folder or a file that cannot be
// opened matches only entries without samples. `database` is the open
// database file whose sample area the entry's offset points into.
bool SampleTest(ByteSource& database, std::string_view object_path, const ThreatRecord& entry);
bool SampleTest(platform::File* database, std::string_view object_path, const ThreatRecord& entry);

}  // namespace kst::scan
