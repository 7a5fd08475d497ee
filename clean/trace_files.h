// Counting and removing the files of a trace location, and the counter file
// that records what a cleaning removed and what an analysis found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace kst::clean {

// Items and bytes of a location. Sums saturate at the largest signed 32-bit
// value, the most the counter file holds.
struct TraceAmount {
  int32_t items = 0;
  int32_t bytes = 0;
  void Add(int64_t items_more, int64_t bytes_more);
  void Add(const TraceAmount& other) { Add(other.items, other.bytes); }
};

// Files of `folder` and all its subfolders ("." and ".." skipped, folders
// not counted, links neither followed nor counted); bytes of the files whose
// size is above 0.
TraceAmount CountFolderFiles(std::string_view folder);
// The same without the store files "index.dat", "desktop.ini" and "info2"
// (any case): what a user would call a trace.
TraceAmount CountTraceFiles(std::string_view folder);

// The shell's folder for a CSIDL when it can be cleaned safely: named, and
// reached without a link on the way (a link could lead anywhere outside the
// trace location). False, and nothing is touched, otherwise.
bool TraceFolder(int csidl, std::string* folder);
// True when no component of `path` below its drive root is a link.
bool ReachedWithoutLink(std::string_view path);

// ShredFile for a trace file, unless a process holds it open: such a
// file stays untouched, as it would on Windows. True when it is gone.
bool ShredTraceFile(std::string_view path);

// --- userinfo.ini ---------------------------------------------------------------

// Writes ITEMS and BYTES of the section as decimal text.
void WriteCounters(std::string_view section, int64_t items, int64_t bytes);
// Reads them with the defaults the reports use (ITEMS 1, BYTES 0).
TraceAmount ReadCounters(std::string_view section);

// Counts `folder` again; when fewer items are there than `before`, writes
// the differences into `section`, else leaves the section as it is.
void RecordCleaned(std::string_view folder, std::string_view section, const TraceAmount& before);

}  // namespace kst::clean
