/*
 * Puts a downloaded file in place of an installed one. ReplaceWithFile first tries a replacing
 * rename; depending on the last error it either falls back to two plain renames, where the
 * replacing rename is not implemented, or makes the target's folders and tries once more.
 */
#include "update/install_file.h"

#include <string>

#include "core/paths.h"
#include "platform/files.h"
#include "platform/win_error.h"

namespace kst::update {
namespace {

bool Exists(std::string_view path) {
  return platform::GetFileAttributes(path) != platform::kInvalidFileAttributes;
}

// Windows 9x: MoveFile never replaces, so the old file steps aside first.
bool ReplaceByTwoMoves(std::string_view source, std::string_view target) {
  // With no target in place, a plain rename is enough.
  if (!Exists(target)) return platform::MoveFile(source, target);
  const std::string aside = std::string(target) + ".old";
  // A leftover .old copy is removed so the move aside can succeed.
  platform::DeleteFile(aside);
  if (!platform::MoveFile(target, aside)) return false;
  if (!platform::MoveFile(source, target)) {
    // The error is saved because the restoring move overwrites the last error, and the caller must
    // see why the new file could not move in.
    const uint32_t error = platform::GetLastError();
    platform::MoveFile(aside, target);
    platform::SetLastError(error);
    return false;
  }
  // The aside copy is deleted only after the new file is in place; a failure to delete it is
  // ignored.
  platform::DeleteFile(aside);
  return true;
}

}  // namespace

bool ReplaceWithFile(std::string_view source, std::string_view target) {
  if (platform::MoveFileEx(source, target, platform::kMoveReplaceExisting)) return true;
  switch (platform::GetLastError()) {
    case platform::kErrorCallNotImplemented:
      return ReplaceByTwoMoves(source, target);
    case platform::kErrorPathNotFound:
      // Path-not-found may refer to the source; only a missing target folder can be made, so a
      // missing source fails.
      if (!Exists(source)) return false;
      core::MakePath(target);
      return platform::MoveFileEx(source, target, platform::kMoveReplaceExisting);
    default:
      return false;
  }
}

}  // namespace kst::update
