/*
 * Deletes, moves and copies single paths through the platform file calls. When a call fails, the
 * error code decides one recovery step, and the call is then retried once. The recovery step
 * creates missing folders, clears a read-only bit, or shreds and deletes a target that is in the
 * way. DeletePath is the shared removal step: MovePath, CopyPath and the fallback rename use it to
 * clear a target, and DeletePathAside and WipeAbandonedTemporaries wrap it. Each failure is logged
 * with the thread's last error code, which is stored before the log call.
 */
#include "clean/file_primitives.h"

#include "clean/format_text.h"
#include "clean/shred_file.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/string_table.h"
#include "platform/files.h"
#include "platform/name_case.h"
#include "platform/win_error.h"
#include "ui/message_box.h"

namespace kst::clean {
namespace {

// String-table id of the replace-existing question; its format receives the target path.
constexpr uint32_t kIdsReplaceExisting = 57828;

// Lets a move replace an existing target, and fall back to copying and deleting when source and
// target are on different volumes.
constexpr uint32_t kMoveFlags = platform::kMoveReplaceExisting | platform::kMoveCopyAllowed;

int LastErrorCode() { return static_cast<int>(platform::GetLastError()); }

// Returns false only when the path has no readable attributes; whether the bit was actually
// cleared is not checked.
bool ClearReadOnly(std::string_view path) {
  const uint32_t attributes = platform::GetFileAttributes(path);
  if (attributes == platform::kInvalidFileAttributes) return false;
  platform::SetFileAttributes(path, attributes & ~platform::kAttrReadOnly);
  return true;
}

// Always returns false, so callers can write `retry || LogMoveFailure(...)` and return the retry's
// outcome.
bool LogMoveFailure(std::string_view source, std::string_view target) {
  const int error = LastErrorCode();
  core::LogLine("Can't move file[%s] \n to file[%s]. error code=%d", std::string(source).c_str(),
                std::string(target).c_str(), error);
  return false;
}

// Systems without MoveFileEx (error 120) get the plain rename and its own
// recovery steps.
bool MoveWithoutMoveFileEx(std::string_view source, std::string_view target) {
  if (platform::MoveFile(source, target)) return true;
  const uint32_t error = platform::GetLastError();
  if (error == platform::kErrorPathNotFound) {
    core::MakePath(target);
    return platform::MoveFile(source, target) || LogMoveFailure(source, target);
  }
  // Plain MoveFile does not replace an existing target, so both sides are reset to normal
  // attributes and the target is deleted before the single retry.
  if (error == platform::kErrorAccessDenied || error == platform::kErrorAlreadyExists) {
    platform::SetFileAttributes(source, platform::kAttrNormal);
    platform::SetFileAttributes(target, platform::kAttrNormal);
    DeletePath(target);
    return platform::MoveFile(source, target) || LogMoveFailure(source, target);
  }
  return LogMoveFailure(source, target);
}

}  // namespace

// The lengths must match, so a trailing separator makes two paths differ. Otherwise characters are
// compared ASCII-lowercased with '/' read as '\\', so "C:/Temp" and "c:\TEMP" are equal.
bool SamePath(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = platform::LowerAscii(a[i]);
    char y = platform::LowerAscii(b[i]);
    if (x == '/') x = '\\';
    if (y == '/') y = '\\';
    if (x != y) return false;
  }
  return true;
}

bool DeletePath(std::string_view path) {
  // Kind 1 is a folder; RemoveDirectory only succeeds on an empty one.
  if (core::PathKind(path) == 1) return platform::RemoveDirectory(path);
  ShredFile(path);
  // ShredFile leaves 0 here when its delete worked, otherwise the delete's own error.
  const uint32_t error = platform::GetLastError();
  // A file that was already gone counts as deleted, since nothing is left at the path.
  if (error == platform::kErrorSuccess || error == platform::kErrorFileNotFound) return true;
  if (error == platform::kErrorAccessDenied) {
    // The read-only file is deleted here without being overwritten.
    if (!ClearReadOnly(path)) return false;
    if (platform::DeleteFile(path)) return true;
  }
  const int code = LastErrorCode();
  core::LogLine("Can't delete file[%s] .\n error code=%d", std::string(path).c_str(), code);
  return false;
}

bool MovePath(std::string_view source, std::string_view target) {
  // The same path is reported as a failure here, while CopyPath reports it as done.
  if (SamePath(source, target)) return false;
  if (platform::MoveFileEx(source, target, kMoveFlags)) return true;
  switch (platform::GetLastError()) {
    case platform::kErrorPathNotFound:
      core::MakePath(target);
      return platform::MoveFileEx(source, target, kMoveFlags) || LogMoveFailure(source, target);
    case platform::kErrorAccessDenied:
      if (ClearReadOnly(target)) {
        // DeletePath shreds the old target before the single retry.
        DeletePath(target);
        if (platform::MoveFileEx(source, target, kMoveFlags)) return true;
      }
      return LogMoveFailure(source, target);
    case platform::kErrorCallNotImplemented:
      return MoveWithoutMoveFileEx(source, target);
    default:
      // Includes a source that vanished (2): logged so a walk's gaps show.
      return LogMoveFailure(source, target);
  }
}

bool CopyPath(std::string_view source, std::string_view target, bool ask, ui::WindowHandle owner) {
  // A copy onto the same path is reported as done without touching the file. CopyFile is told to
  // fail rather than overwrite, so an existing target always reaches the branch below.
  if (SamePath(source, target) || platform::CopyFile(source, target, true)) return true;
  const uint32_t error = platform::GetLastError();
  if (error == platform::kErrorFileExists || error == platform::kErrorAlreadyExists) {
    if (ask) {
      const std::string text =
          FormatText(core::LoadString(kIdsReplaceExisting).c_str(), std::string(target).c_str());
      const int answer = ui::MessageBox(owner, text, core::LoadString(core::kIdsWarning),
                                        ui::MB_YESNO | ui::MB_TOPMOST);
      if (answer != ui::IDYES) return false;
    }
    // If the target vanished, for instance while the question was open, nothing is replaced and
    // the result is false.
    if (platform::GetFileAttributes(target) == platform::kInvalidFileAttributes) return false;
    DeletePath(target);
    return platform::CopyFile(source, target, true);
  }
  // Any other error is treated as missing target folders: they are created and the copy is tried
  // once more.
  core::MakePath(target);
  if (platform::CopyFile(source, target, true)) return true;
  const int code = LastErrorCode();
  core::LogLine("Can't copy file[%s] \n to file[%s]. error code=%d", std::string(source).c_str(),
                std::string(target).c_str(), code);
  return false;
}

bool DeletePathAside(std::string_view path) {
  // An empty name means the rename did not happen, and the file is then deleted under its own
  // name.
  const std::string aside = platform::MoveToTemporaryName(path);
  return DeletePath(aside.empty() ? path : std::string_view(aside));
}

int WipeAbandonedTemporaries(std::string_view folder) {
  int wiped = 0;
  for (const std::string& temporary : platform::FindAbandonedTemporaries(folder)) {
    // Only deletions that succeed are counted.
    if (DeletePath(temporary)) ++wiped;
  }
  return wiped;
}

}  // namespace kst::clean
