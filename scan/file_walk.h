// The walk of the file-scan worker (Full and Custom scans): files and
// folders depth first, each file tested with the virus engine and against
// the threat names, folders named like a threat that hold its program.
#pragma once

#include <deque>
#include <string>

#include "scan/scan_context.h"
#include "scan/scan_hit.h"

namespace kst::scan {

// The progress window as the walk sees it. Called on the walk's thread.
class FileWalkWindow {
 public:
  virtual ~FileWalkWindow() = default;
  // False once the user has stopped the scan: the walk then ends.
  virtual bool Exists() = 0;
  // A folder the walk has found.
  virtual void ShowPath(const std::string& path) = 0;
};

// The file whose presence marks a folder named like a threat as one.
inline constexpr char kFolderThreatMark[] = "xpcspypro\\xpcspypro.exe";

// Walks `paths` (files and folders) and adds hits in the order found. A
// linked folder met inside the walk is never entered, so a scan stays in the
// trees it was given. Without the threat database file nothing is scanned.
void RunFileWalk(ScanContext& context, std::deque<std::string> paths, FileWalkWindow& window,
                 HitList* hits);

// The fixed drives in the order the system reports them ("C:\").
std::deque<std::string> FixedDriveRoots();

}  // namespace kst::scan
