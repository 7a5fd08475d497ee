/*
 * Counts files and bytes below trace folders, shreds single trace files, and keeps counters in the
 * user's info profile. Walk does the counting for both CountFolderFiles and CountTraceFiles,
 * adding into a TraceAmount whose Add clamps to 32-bit values; only the trace count skips store
 * files. TraceFolder accepts a special folder only when no part of its path is a link.
 * RecordCleaned recounts a folder after cleaning and stores what went, through the section layout
 * that WriteCounters and ReadCounters share.
 */
#include "clean/trace_files.h"

#include <algorithm>
#include <climits>
#include <string>

#include "clean/shred_file.h"
#include "core/paths.h"
#include "platform/name_case.h"
#include "platform/profile.h"
#include "platform/shell_folders.h"
#include "platform/win_error.h"

namespace kst::clean {
namespace {

// For example, 3,000,000,000 becomes 2,147,483,647, and anything below INT32_MIN becomes
// INT32_MIN.
int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool IsStoreFile(std::string_view name) {
  return platform::NamesEqualNoCase(name, "index.dat") ||
         platform::NamesEqualNoCase(name, "desktop.ini") ||
         platform::NamesEqualNoCase(name, "info2");
}

void Walk(const std::string& folder, bool skip_store_files, TraceAmount* amount) {
  platform::FileFinder finder;
  platform::FindData entry;
  for (bool more = finder.First(folder + "\\*.*", &entry); more; more = finder.Next(&entry)) {
    if (entry.name == "." || entry.name == "..") continue;
    // Links are neither followed nor counted.
    if (entry.attributes & platform::kAttrReparsePoint) continue;
    if (entry.attributes & platform::kAttrDirectory) {
      Walk(folder + "\\" + entry.name, skip_store_files, amount);
    } else if (!skip_store_files || !IsStoreFile(entry.name)) {
      amount->Add(1, entry.size > 0 ? static_cast<int64_t>(entry.size) : 0);
    }
  }
}

}  // namespace

void TraceAmount::Add(int64_t items_more, int64_t bytes_more) {
  // The sums are taken in 64 bits before clamping, so an overflowing total stays at INT32_MAX
  // instead of wrapping.
  items = Saturate(int64_t{items} + items_more);
  bytes = Saturate(int64_t{bytes} + bytes_more);
}

TraceAmount CountFolderFiles(std::string_view folder) {
  TraceAmount amount;
  Walk(std::string(folder), false, &amount);
  return amount;
}

TraceAmount CountTraceFiles(std::string_view folder) {
  // Trailing backslashes are dropped so that Walk's search pattern does not get a doubled
  // separator.
  std::string top(folder);
  while (!top.empty() && top.back() == '\\') top.pop_back();
  TraceAmount amount;
  Walk(top, true, &amount);
  return amount;
}

bool ReachedWithoutLink(std::string_view path) {
  const std::string full = platform::FullPathName(path);
  if (full.size() <= 3) return true;  // a drive root
  // Checks each ancestor from the first folder below the drive, then the path itself. For
  // "C:\Users\Me\Temp" it tests "C:\Users", then "C:\Users\Me", then the whole path, where find
  // returns npos and substr takes everything.
  for (size_t end = full.find('\\', 3);; end = full.find('\\', end + 1)) {
    const uint32_t attributes = platform::GetFileAttributes(full.substr(0, end));
    // A part whose attributes cannot be read is not treated as a link.
    if (attributes != platform::kInvalidFileAttributes &&
        (attributes & platform::kAttrReparsePoint)) {
      return false;
    }
    if (end == std::string::npos || end + 1 >= full.size()) break;
  }
  return true;
}

bool TraceFolder(int csidl, std::string* folder) {
  std::string path = platform::SpecialFolderPath(csidl);
  if (path.empty() || !ReachedWithoutLink(path)) return false;
  *folder = std::move(path);
  return true;
}

bool ShredTraceFile(std::string_view path) {
  // A file in use is left untouched; success means nothing remains at the path.
  if (platform::IsFileInUse(path)) return false;
  ShredFile(path);
  return platform::GetFileAttributes(path) == platform::kInvalidFileAttributes;
}

void WriteCounters(std::string_view section, int64_t items, int64_t bytes) {
  const std::string file = core::UserInfoIniPath();
  if (file.empty()) return;
  platform::WriteProfileString(file, section, "ITEMS", std::to_string(Saturate(items)));
  platform::WriteProfileString(file, section, "BYTES", std::to_string(Saturate(bytes)));
}

TraceAmount ReadCounters(std::string_view section) {
  const std::string file = core::UserInfoIniPath();
  // The defaults of 1 item and 0 bytes also apply to missing keys.
  TraceAmount amount{1, 0};
  if (file.empty()) return amount;
  amount.items = static_cast<int32_t>(platform::GetProfileInt(file, section, "ITEMS", 1));
  amount.bytes = static_cast<int32_t>(platform::GetProfileInt(file, section, "BYTES", 0));
  return amount;
}

void RecordCleaned(std::string_view folder, std::string_view section, const TraceAmount& before) {
  const TraceAmount after = CountFolderFiles(folder);
  const int64_t items = int64_t{before.items} - after.items;
  // Only a drop in the item count is stored. For example, 10 items and 5,000 bytes before and 4
  // and 1,200 after writes 6 and 3,800.
  if (items > 0) WriteCounters(section, items, int64_t{before.bytes} - after.bytes);
}

}  // namespace kst::clean
