// The start-up dialog (1184): the protections that are switched on, one step
// after the other, and the Quick System Scan; or the Quick System Scan alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "scan/scan_context.h"
#include "scan/scan_hit.h"
#include "ui/dialog.h"
#include "ui/event_loop.h"

namespace kst::scan {

inline constexpr char kStartupDialog[] = "1184";
inline constexpr int kStartupProgressId = 1000;
inline constexpr int kStepLineId = 1001;
// The progress bar runs from 0 to this.
inline constexpr int kStartupProgressEnd = 10;
// The quick scan's pause per process on the worker.
inline constexpr uint32_t kProcessPauseMs = 50;

enum class StartupDialogState : int { kStartupSequence = 1, kScanOnly = 3 };

// Which steps the start-up sequence shows.
struct StartupSteps {
  bool active_protect = false;  // "autoproc"
  bool pepg = false;            // "pps"
  bool iwdl = false;            // "ckrl"
  bool quick_scan = false;      // "stscan" with the quick schedule at start-up
};

// The thread of step D. In the start-up sequence the walk goes on after the
// window has closed; the owner keeps it until it ends, and its destructor
// stops a walk still running.
class QuickScanWorker {
 public:
  QuickScanWorker() = default;
  ~QuickScanWorker();
  QuickScanWorker(const QuickScanWorker&) = delete;
  QuickScanWorker& operator=(const QuickScanWorker&) = delete;

  // Walks the processes into `hits`, informing `window`.
  void Start(ScanContext& context, ui::EventLoop& loop, ui::WindowHandle window, HitList* hits);
  bool finished() const { return finished_; }
  // Waits for the walk; with `stop` it ends at the next process.
  void Join(bool stop = false);
  // The hits of a walk whose window did not wait for it.
  HitList& own_hits() { return own_hits_; }

 private:
  std::thread thread_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> stop_{false};
  HitList own_hits_;
};

// Runs the dialog modally; it ends with IDCANCEL. In the scan-only state the
// walk's hits go to `hits` and the dialog waits for the walk; in the start-up
// sequence they go to the worker's own list.
intptr_t RunStartupDialog(ui::EventLoop& loop, StartupDialogState state, const StartupSteps& steps,
                          ScanContext& context, HitList* hits, QuickScanWorker& worker);

// The step line for a process the scan has reached.
std::string QuickScanStepText(const char* executable_name);

ui::DialogRequest DescribeStartupDialog(const std::string& step_line);

}  // namespace kst::scan
