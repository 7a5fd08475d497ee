/*
 * Ends the processes running from a threat file, deletes the file or marks it for deletion at
 * restart, and offers the restart that such marks need. RemoveThreatFile ends the processes first
 * so the file is no longer in use. It then moves from a plain delete, to clearing attributes, to
 * deletion at restart.
 */
#include "scan/threat_removal.h"

#include "core/delete_at_restart.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/string_table.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/power.h"
#include "platform/processes.h"
#include "platform/win_error.h"
#include "ui/message_box.h"

namespace kst::scan {
namespace {

// A killed process needs a moment before its file is free.
constexpr uint32_t kProcessEndWaitMs = 5000;

constexpr char kRestartQuestion[] =
    "You need to restart your computer to completely delete it.\n\nDo you want to restart your "
    "computer now?\n";

// The path as the file system stores it, which is how a process's module
// path is spelled.
std::string StoredSpelling(std::string_view path) {
  std::string full = platform::FullPathName(path);
  if (full.empty()) full = path;
  std::string stored;
  if (!platform::GetLongPathName(full, &stored)) return full;
  // The drive letter is upper-cased too, so c:\tools\a.exe becomes C:\tools\a.exe, because the
  // match against module paths is exact.
  if (stored.size() >= 2 && stored[1] == ':' && stored[0] >= 'a' && stored[0] <= 'z') {
    stored[0] = static_cast<char>(stored[0] - 'a' + 'A');
  }
  return stored;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  // Keeps the trailing backslash, so C:\a\b.exe gives C:\a\; a path without a backslash gives an
  // empty folder.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

int TerminateProcessesByPath(std::string_view path) {
  const std::string target = StoredSpelling(path);
  int ended = 0;
  for (const platform::ProcessEntry& entry : platform::ProcessSnapshot()) {
    auto process = platform::ProcessHandle::Open(platform::kProcessAllAccess, entry.pid);
    // Processes that cannot be opened with full access are skipped, as are those whose module path
    // differs in any character.
    if (!process || process->MainModulePath() != target) continue;
    if (!process->Terminate(0)) continue;
    // Waits at most 5000 ms per process; one still running after that is counted all the same.
    process->WaitForExit(kProcessEndWaitMs);
    ++ended;
  }
  return ended;
}

RemovalResult RemoveThreatFile(const std::string& path) {
  TerminateProcessesByPath(path);
  // Judged by the delete itself: looking the path up again could find a
  // neighbour whose name differs only in case, and delete that.
  if (platform::DeleteFile(path)) return RemovalResult::kRemoved;
  uint32_t error = platform::GetLastError();
  // A file that is already gone counts as removed.
  if (error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound) {
    return RemovalResult::kRemoved;
  }
  // The delete is retried once after resetting the attributes to normal, which clears a read-only
  // attribute that can cause access denied.
  if (error == platform::kErrorAccessDenied &&
      platform::SetFileAttributes(path, platform::kAttrNormal)) {
    if (platform::DeleteFile(path)) return RemovalResult::kRemoved;
    error = platform::GetLastError();
  }
  if (core::DeleteAtNextRestart(path, FolderOf(path))) return RemovalResult::kAtRestart;
  core::LogLine("Can't delete file[%s] .\n error code=%d", path.c_str(), static_cast<int>(error));
  return RemovalResult::kFailed;
}

void OfferRestart() {
  const int answer = ui::MessageBox(0, kRestartQuestion, core::LoadString(core::kIdsQuestion),
                                    ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION | ui::MB_TOPMOST);
  // No and Cancel both leave the machine running.
  if (answer != ui::IDYES) return;
  // The shutdown privilege is enabled only on NT systems of major version 5 or later.
  if (platform::IsNt() && platform::Machine().os.major >= 5) platform::EnableShutdownPrivilege();
  if (!platform::RequestRestart()) platform::RequestLogoff();
}

}  // namespace kst::scan
