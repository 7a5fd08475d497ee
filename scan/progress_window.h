// The progress window of Full and Custom scans (dialog 1175) and the
// file-scan worker that walks the window's paths.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "scan/scan_context.h"
#include "scan/scan_hit.h"
#include "ui/dialog.h"
#include "ui/event_loop.h"

namespace kst::scan {

inline constexpr char kProgressDialog[] = "1175";
inline constexpr int kPathLineId = 1001;
// "&Stop Scan" is the window's cancel button, as its close box is.
inline constexpr int kStopScanId = ui::IDCANCEL;
// Posted by the worker when it has found a folder to show.
inline constexpr uint32_t kMsgShowScanPath = ui::kWmUser + 0x170;
// The worker waits this long before it starts, so the window is up first.
inline constexpr uint32_t kWorkerStartPauseMs = 500;

// Opens the progress window of `mode` (kFullScan or kCustomScan) over
// `paths`, walks them on a worker thread and waits. Hits are added to `hits`.
// Returns IDOK when the walk finished and IDCANCEL when the user stopped it;
// the worker has ended in either case.
intptr_t RunFileScan(ui::EventLoop& loop, ScanContext& context, std::deque<std::string> paths,
                     int mode, HitList* hits, uint32_t start_pause_ms = kWorkerStartPauseMs);

// The window as the view is shown it.
ui::DialogRequest DescribeProgressWindow(int mode);

}  // namespace kst::scan
