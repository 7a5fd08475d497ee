// The scan results window (dialog 135): one checked row per threat still
// present, "&Delete" to remove the checked ones, "&Cancel" to leave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scan/scan_hit.h"
#include "ui/dialog.h"
#include "ui/event_loop.h"

namespace kst::scan {

inline constexpr char kResultDialog[] = "135";
inline constexpr int kThreatListId = 1000;
inline constexpr int kStatusObjectsId = 59392;  // status pane 0
inline constexpr int kStatusSizeId = 59393;     // status pane 1
// The check box of row i has this id plus i.
inline constexpr int kRowCheckFirstId = 0x4000;
// Longest text a row shows in one column.
inline constexpr size_t kRowTextLimit = 259;

inline constexpr char kThreatHeadline[] = "Warning: The following threat is detected.";
inline constexpr char kNoThreatHeadline[] = "No hidden danger is found!";

struct ResultRow {
  std::string object;    // shown: file name with extension, or the registry line
  std::string location;  // shown: drive and folder with a trailing backslash
  std::string path;      // the whole object the row removes: file path or registry line
  bool registry = false;
  uint64_t size = 0;
  std::string category, threat, action, description;
};

// Rows for the hits that are still present: existing plain files, and
// registry values that still hold the listed data. Folders never show.
std::vector<ResultRow> BuildResultRows(const HitList& hits);

// "%d objects" / "%d object", and the rows' total size "%s KB" rounded up
// with thousands separators.
std::string ObjectCountText(size_t rows);
std::string TotalSizeText(const std::vector<ResultRow>& rows);

// The window of `mode` with its rows, every row checked.
ui::DialogRequest DescribeResultWindow(int mode, const std::vector<ResultRow>& rows);

// Removes the rows whose `checked` flag is set, top to bottom, and offers a
// restart when a file could only be marked for deletion at the next one.
void CleanRows(const std::vector<ResultRow>& rows, const std::vector<bool>& checked);

// Shows the window modally with the hits of `mode`'s result file
// (`from_file`) or of `hits`. IDOK after a cleaning, IDCANCEL otherwise.
int ShowResultWindow(ui::WindowHandle owner, int mode, bool from_file, const HitList& hits);

}  // namespace kst::scan
