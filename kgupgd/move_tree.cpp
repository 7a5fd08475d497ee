#include "kgupgd/move_tree.h"

#include <string>
#include <vector>

#include "core/paths.h"
#include "platform/files.h"
#include "platform/name_case.h"
#include "platform/win_error.h"

namespace kst::kgupgd {
namespace {

constexpr uint32_t kMoveFlags = platform::kMoveReplaceExisting | platform::kMoveCopyAllowed;

// Creates the folders above `file` that are missing.
void MakeFoldersFor(std::string_view file) {
  for (size_t at = file.find_first_of("\\/", 3); at != std::string_view::npos;
       at = file.find_first_of("\\/", at + 1)) {
    platform::CreateDirectory(file.substr(0, at));
  }
}

bool DeletePlainly(std::string_view path) {
  if (platform::DeleteFile(path)) return true;
  platform::SetFileAttributes(path, platform::kAttrNormal);
  return platform::DeleteFile(path);
}

bool Exists(std::string_view path) {
  return platform::GetFileAttributes(path) != platform::kInvalidFileAttributes;
}

// A target held open by a running program is replaced when the machine next
// starts (NT keeps the list; the administrator flag is needed for it).
bool ReplaceAtRestart(std::string_view source, std::string_view target) {
  return platform::MoveFileEx(source, target,
                              platform::kMoveReplaceExisting | platform::kMoveDelayUntilReboot);
}

// Walks one level; true when something was left for the next restart.
bool MoveLevel(const std::string& source, const std::string& target) {
  bool deferred = false;
  std::vector<std::string> folders;
  for (const platform::FindData& entry : core::FolderEntries(source.substr(0, source.size() - 1))) {
    if (core::IsSubfolder(entry)) {
      folders.push_back(entry.name);
      continue;
    }
    // A linked folder is not part of the upgrade.
    if (entry.attributes & platform::kAttrDirectory) continue;
    const std::string from = source + entry.name;
    const std::string to = target + entry.name;
    if (MoveOneFile(from, to)) continue;
    if (platform::GetLastError() == platform::kErrorSharingViolation &&
        ReplaceAtRestart(from, to)) {
      deferred = true;
    }
  }
  for (const std::string& name : folders) {
    deferred |= MoveLevel(source + name + "\\", target + name + "\\");
  }
  const std::string folder = source.substr(0, source.size() - 1);
  platform::SetFileAttributes(folder, platform::kAttrNormal);
  if (!platform::RemoveDirectory(folder) && deferred) {
    // Emptied by the restart's renames, which run before this deletion.
    platform::MoveFileEx(folder, "", platform::kMoveDelayUntilReboot);
  }
  return deferred;
}

}  // namespace

bool MoveOneFile(std::string_view source, std::string_view target) {
  if (platform::MoveFileEx(source, target, kMoveFlags)) return true;
  switch (platform::GetLastError()) {
    case platform::kErrorPathNotFound:
      MakeFoldersFor(target);
      return platform::MoveFileEx(source, target, kMoveFlags);
    case platform::kErrorAccessDenied:
      return DeletePlainly(target) && platform::MoveFileEx(source, target, kMoveFlags);
    case platform::kErrorCallNotImplemented:
      // Windows 9x: no replacing move, so the old file goes first.
      if (Exists(target) && !DeletePlainly(target)) return false;
      if (platform::MoveFile(source, target)) return true;
      if (platform::GetLastError() != platform::kErrorPathNotFound) return false;
      MakeFoldersFor(target);
      return platform::MoveFile(source, target);
    default:
      return false;
  }
}

bool MoveTree(std::string_view source_view, std::string_view target_view) {
  if (source_view.size() < 4) return false;
  const std::string source = core::TrimPathEnd(source_view) + "\\";
  const std::string target = core::TrimPathEnd(target_view) + "\\";
  if (target.size() >= source.size() &&
      platform::EqualNoCaseAscii(std::string_view(target).substr(0, source.size()), source)) {
    return false;
  }
  MoveLevel(source, target);
  return true;
}

}  // namespace kst::kgupgd
