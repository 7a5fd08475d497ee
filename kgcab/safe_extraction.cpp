/*
 * Extracts a ZipReader archive into a target folder and refuses entries whose names or paths on
 * disk could lead outside it. ExtractArchive trims the target and runs an Extractor. The Extractor
 * checks free space, makes the target, then handles the entries in order. SafeRelativePath checks
 * each stored name, MakeFolders walks each step on disk and refuses links, and Write streams the
 * entry through a FileReplacement. Problems found before any entry set `error`; per-entry ones go
 * to `refused` or `failed`, and a Stop answer ends the loop.
 */
#include "kgcab/safe_extraction.h"

#include <memory>

#include "core/paths.h"
#include "platform/files.h"
#include "platform/win_error.h"

namespace kst::kgcab {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string WhyFailed(const char* what) {
  return std::string(what) + " (error " + std::to_string(platform::GetLastError()) + ")";
}

// What stands at `path`: nothing, a folder, a file, or a link (a reparse
// point, whatever it points to).
enum class OnDisk { kNothing, kFolder, kFile, kLink };

// The reparse bit is tested before the folder bit, so a linked folder counts as a link.
OnDisk Examine(const std::string& path) {
  const uint32_t attributes = platform::GetFileAttributes(path);
  if (attributes == platform::kInvalidFileAttributes) return OnDisk::kNothing;
  if (attributes & platform::kAttrReparsePoint) return OnDisk::kLink;
  return (attributes & platform::kAttrDirectory) ? OnDisk::kFolder : OnDisk::kFile;
}

class Extractor {
 public:
  Extractor(platform::ZipReader& archive, std::string target, const AskOverwrite& ask)
      : archive_(archive), target_(std::move(target)), ask_(ask) {}

  ExtractionResult Run() {
    const std::vector<platform::ZipEntryInfo> entries = archive_.Entries();
    if (!FitsOnDrive(entries)) return result_;
    // Examine also rejects a target that is a link or a file, even when MakePath succeeded.
    if (!core::MakePath(target_ + "\\") || Examine(target_) != OnDisk::kFolder) {
      result_.error = "cannot make the folder " + target_;
      return result_;
    }
    for (size_t i = 0; i < entries.size() && !result_.stopped; ++i) Extract(i, entries[i]);
    return result_;
  }

 private:
  bool FitsOnDrive(const std::vector<platform::ZipEntryInfo>& entries) {
    uint64_t needed = 0;
    // Sums the entries' sizes; for example, 3 GB of entries against 2 GB free sets `error` before
    // anything is made.
    for (const auto& entry : entries) needed += entry.size;
    uint64_t free_bytes = 0, total = 0, total_free = 0;
    const std::string root = target_.substr(0, 3);
    // The root is the first three characters, such as "C:\"; when the free space cannot be read,
    // the check is skipped.
    if (platform::GetDiskFreeSpace(root, &free_bytes, &total, &total_free) && needed > free_bytes) {
      result_.error = "the files need " + std::to_string(needed) + " bytes and drive " + root +
                      " has " + std::to_string(free_bytes) + " free";
      return false;
    }
    return true;
  }

  void Refuse(const std::string& name, const std::string& why) {
    result_.refused.push_back(name + ": " + why);
  }
  void Fail(const std::string& name, const std::string& why) {
    result_.failed.push_back(name + ": " + why);
  }

  // Makes the folders of `relative` below the target, up to `count` steps.
  // False (recorded) when one is a link or a file, or cannot be made.
  bool MakeFolders(const std::string& name, const std::vector<std::string>& steps, size_t count,
                   std::string* path) {
    *path = target_;
    for (size_t i = 0; i < count; ++i) {
      *path += "\\" + steps[i];
      // Each step is examined on disk, so a link at any depth refuses the entry before anything is
      // made beneath it.
      switch (Examine(*path)) {
        case OnDisk::kFolder:
          break;
        case OnDisk::kLink:
          Refuse(name, "leads through the link " + *path);
          return false;
        case OnDisk::kFile:
          Fail(name, "the file " + *path + " stands in the way");
          return false;
        case OnDisk::kNothing:
          if (!platform::CreateDirectory(*path)) {
            Fail(name, WhyFailed(("cannot make the folder " + *path).c_str()));
            return false;
          }
          // Counts only the folders this run created, not ones that already existed.
          ++result_.folders;
          break;
      }
    }
    return true;
  }

  void Extract(size_t index, const platform::ZipEntryInfo& entry) {
    const std::optional<std::string> relative = SafeRelativePath(entry.name);
    if (!relative) return Refuse(entry.name, "the name leads outside the folder");
    if (entry.link) return Refuse(entry.name, "a link is never extracted");
    std::vector<std::string> steps;
    // "a\b\c.txt" gives the steps "a", "b" and "c.txt"; a checked name is never empty, so there is
    // at least one step.
    for (size_t start = 0; start <= relative->size();) {
      const size_t end = relative->find('\\', start);
      steps.push_back(relative->substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    std::string path;
    if (entry.folder) {
      // A folder entry makes every step; MakeFolders records its own failures, so the result is
      // not needed.
      MakeFolders(entry.name, steps, steps.size(), &path);
      return;
    }
    // For a file, only the parent steps are made; the last step is the file's name.
    if (!MakeFolders(entry.name, steps, steps.size() - 1, &path)) return;
    path += "\\" + steps.back();
    switch (Examine(path)) {
      case OnDisk::kNothing:
        break;
      case OnDisk::kLink:
        return Refuse(entry.name, "a link stands at " + path);
      case OnDisk::kFolder:
        return Fail(entry.name, "a folder stands at " + path);
      case OnDisk::kFile:
        // Only an existing plain file reaches the question; links and folders at the path are
        // never replaced.
        switch (ask_(path)) {
          case Overwrite::kReplace:
            break;
          case Overwrite::kKeep:
            ++result_.kept;
            return;
          case Overwrite::kStop:
            result_.stopped = true;
            return;
        }
        break;
    }
    Write(index, entry, path);
  }

  void Write(size_t index, const platform::ZipEntryInfo& entry, const std::string& path) {
    std::unique_ptr<platform::FileReplacement> out = platform::FileReplacement::Begin(path);
    if (!out) return Fail(entry.name, WhyFailed(("cannot write " + path).c_str()));
    bool written = true;
    // The callback returns false after a failed write, which ends the reading early.
    const bool read = archive_.ReadTo(index, [&](const char* data, size_t size) {
      written = out->Write(data, size);
      return written;
    });
    // A write failure is checked first, so it is reported as a write error rather than as damage
    // in the archive.
    if (!written) return Fail(entry.name, WhyFailed(("cannot write " + path).c_str()));
    if (!read) {
      // Abandon keeps a partly read entry from replacing or creating the file.
      out->Abandon();
      return Fail(entry.name, "damaged in the archive");
    }
    // A new file replaces nothing: flushing each of thousands would cost
    // more than the whole extraction.
    if (!out->Commit(false)) return Fail(entry.name, WhyFailed(("cannot write " + path).c_str()));
    ++result_.files;
  }

  platform::ZipReader& archive_;
  const std::string target_;
  // Held by reference: the callable must outlive the Extractor, as the call in ExtractArchive
  // ensures.
  const AskOverwrite& ask_;
  ExtractionResult result_;
};

}  // namespace

std::optional<std::string> SafeRelativePath(std::string_view stored_name) {
  std::string_view name = stored_name;
  // A folder entry ends in a separator.
  if (!name.empty() && IsSeparator(name.back())) name.remove_suffix(1);
  // A leading separator would make the path absolute.
  if (name.empty() || IsSeparator(name.front())) return std::nullopt;
  std::string relative;
  // Both separators split the name, and it is rebuilt with backslashes: "a/b\c" gives "a\b\c". An
  // empty step, as in "a//b", finds no character other than ". " and is rejected.
  for (size_t start = 0; start <= name.size();) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::string_view step = name.substr(start, end - start);
    // Windows drops trailing periods and spaces, so "..." and ". ." are ".."
    // or nothing there.
    if (step.find_first_not_of(". ") == std::string_view::npos) return std::nullopt;
    for (char c : step) {
      // Control characters are rejected, and so is ":", which would allow a drive such as "C:x" or
      // a stream name.
      if (static_cast<unsigned char>(c) < 0x20 || c == ':') return std::nullopt;
    }
    if (!relative.empty()) relative += '\\';
    relative.append(step);
    // When `end` reached the name's size, `start` passes it and the loop ends.
    start = end + 1;
  }
  return relative;
}

ExtractionResult ExtractArchive(platform::ZipReader& archive, std::string_view target,
                                const AskOverwrite& ask) {
  return Extractor(archive, core::TrimPathEnd(target), ask).Run();
}

}  // namespace kst::kgcab
