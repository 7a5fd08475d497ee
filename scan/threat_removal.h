// Removing what a scan found: ending the processes that run from a file,
// deleting the file (at the next restart when it is in use), deleting a
// registry value.
#pragma once

#include <string>
#include <string_view>

namespace kst::scan {

// Ends every process whose main module is the file at `path`, and waits a
// moment for each to go. A process is ended only when its module path is
// exactly the file's (after the file's path is spelled as stored), never
// one that merely compares equal without case. Returns how many were ended.
int TerminateProcessesByPath(std::string_view path);

enum class RemovalResult {
  kRemoved,    // gone now
  kAtRestart,  // in use: deleted at the next restart
  kFailed,     // still there (logged)
};

// The file at `path`: its processes ended, then deleted, or marked for
// deletion at the next restart when it cannot be deleted now. Only the path
// itself is removed: a link goes, never what it points to.
RemovalResult RemoveThreatFile(const std::string& path);

// Asks whether to restart now (the files marked for deletion need it) and
// asks the machine to restart, or to log off when it refuses.
void OfferRestart();

}  // namespace kst::scan
