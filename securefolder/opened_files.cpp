/*
 * Keeps the list of files opened plain from a .vxf, each with its modification stamp and the time
 * it was added. Add lists or refreshes a path. Prune snapshots the list, tests each file with an
 * exclusive open and its current stamp, and writes back the entries still kept. A mutex guards the
 * list so the worker can call Contains and Entries.
 */
#include "securefolder/opened_files.h"

#include <ctime>
#include <memory>

#include "core/log.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/name_case.h"
#include "platform/win_error.h"

namespace kst::securefolder {
namespace {

bool SamePathNoCase(std::string_view a, std::string_view b) {
  return platform::EqualNoCaseAscii(a, b);
}

std::string BaseName(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

// The stamp has minute resolution, so two saves in the same minute give equal stamps; it is empty
// when the file info or the formatting fails.
std::string ModificationStamp(std::string_view path) {
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, &info)) return {};
  const std::tm local = platform::LocalTime(platform::UnixFromFileTime(info.last_write_time));
  char text[64];
  if (std::strftime(text, sizeof text, "%I:%M%p %d %b %Y", &local) == 0) return {};
  return text;
}

bool IsFileInUse(std::string_view path) {
  const uint32_t attributes = platform::GetFileAttributes(path);
  if (attributes == platform::kInvalidFileAttributes || (attributes & platform::kAttrDirectory))
    return false;
  std::unique_ptr<platform::File> file = platform::File::Open(
      path, platform::kGenericRead, 0, platform::Disposition::kOpenExisting);
  if (file) return false;
  // Any open failure counts as in use; only errors other than a sharing violation are logged.
  if (platform::GetLastError() != platform::kErrorSharingViolation)
    core::LogLine("File: %s\n", std::string(path).c_str());
  return true;
}

void OpenedFiles::Add(std::string_view path) {
  // The stamp is read before locking, so the file system is not touched while the mutex is held.
  const std::string stamp = ModificationStamp(path);
  std::lock_guard lock(mutex_);
  for (OpenedFile& entry : entries_) {
    // A path already listed, compared without case, only has its stamp refreshed; its added time
    // and seen_in_use stay as they were.
    if (SamePathNoCase(entry.path, path)) {
      entry.stamp = stamp;
      return;
    }
  }
  entries_.push_back({BaseName(path), std::string(path), stamp, false,
                      platform::CurrentClock().Now()});
}

void OpenedFiles::Prune(bool drop_all) {
  if (drop_all) {
    std::lock_guard lock(mutex_);
    entries_.clear();
    return;
  }
  // The files are looked at without the lock: the list only changes on this
  // thread, and the pass must not wait for another program's file.
  std::vector<OpenedFile> entries = Entries();
  std::vector<OpenedFile> kept;
  const int64_t now = platform::CurrentClock().Now();
  for (OpenedFile& entry : entries) {
    if (IsFileInUse(entry.path)) {
      entry.seen_in_use = true;
      kept.push_back(std::move(entry));
      continue;
    }
    // A changed file was saved and let go. (Comparing the stamps as texts
    // would miss a change from 12:59PM to 01:00PM.)
    const std::string stamp = ModificationStamp(entry.path);
    const bool changed = !platform::EqualNoCaseAscii(stamp, entry.stamp);
    // For example, an entry added 61 seconds ago and never seen in use is dropped even if
    // unchanged, since 61 > 60.
    if (entry.seen_in_use || changed || now - entry.added > kOpenedFileGraceSeconds) continue;
    kept.push_back(std::move(entry));
  }
  std::lock_guard lock(mutex_);
  // The kept entries replace the whole list.
  entries_ = std::move(kept);
}

bool OpenedFiles::Contains(std::string_view path) const {
  std::lock_guard lock(mutex_);
  for (const OpenedFile& entry : entries_) {
    if (SamePathNoCase(entry.path, path)) return true;
  }
  return false;
}

std::vector<OpenedFile> OpenedFiles::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

}  // namespace kst::securefolder
