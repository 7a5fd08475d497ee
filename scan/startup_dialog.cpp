/*
 * Runs the start-up window, which steps through the protections that are switched on and then the
 * quick scan, each step driven by its own timer. StartupDialog picks the first shown step. Each
 * step's ticks advance the progress bar until it is full, then start the next shown step or end
 * the modal loop. The scan step starts QuickScanWorker on its first tick, and the worker's thread
 * walks the processes and posts each executable name to the window. In the start-up sequence the
 * window closes with the bar full while the walk goes on; in the scan-only state it waits for the
 * walk, and RunStartupDialog joins it.
 */
#include "scan/startup_dialog.h"

#include <array>
#include <optional>

#include "core/string_table.h"
#include "scan/process_walk.h"
#include "ui/view.h"

namespace kst::scan {
namespace {

struct Step {
  const char* line;
  uintptr_t timer_id;
  uint32_t tick_ms;
};
// A, B, C, D in the order they run.
constexpr std::array<Step, 4> kSteps = {{
    {"start Active Protect ...", 0, 150},
    {"start Password Entry Protection Gate (PEPG) ...", 1, 150},
    {"start Insecure Website Detection Loop (IWDL) ...", 3, 150},
    {"Quick System Scan ...", 2, 300},
}};
constexpr size_t kScanStep = 3;

class StartupDialog {
 public:
  StartupDialog(ui::EventLoop& loop, StartupDialogState state, const StartupSteps& steps,
                ScanContext& context, HitList* hits, QuickScanWorker& worker)
      : loop_(loop), state_(state), context_(context), hits_(hits), worker_(worker) {
    // The scan-only state always shows the scan step, whatever the steps ask for.
    shown_ = {steps.active_protect, steps.pepg, steps.iwdl,
              state == StartupDialogState::kScanOnly || steps.quick_scan};
  }

  intptr_t Run() {
    window_ = loop_.CreateWindow(
        [this](ui::WindowHandle, uint32_t message, ui::WParam wparam, ui::LParam lparam) {
          return Procedure(message, wparam, lparam);
        });
    ui::CurrentView().OpenWindow(window_, DescribeStartupDialog(""));
    const std::optional<size_t> first =
        state_ == StartupDialogState::kScanOnly ? std::optional<size_t>(kScanStep) : NextStep(0);
    if (!first) {
      // Nothing to show: the window closes at once.
      loop_.PostMessage(window_, ui::kWmCommand, ui::IDCANCEL, 0);
    } else {
      Begin(*first);
    }
    loop_.RunModal(window_);
    // The window always ends with IDCANCEL, whether the steps ran out or the user cancelled.
    return ui::IDCANCEL;
  }

 private:
  std::optional<size_t> NextStep(size_t from) const {
    for (size_t i = from; i < kSteps.size(); ++i) {
      if (shown_[i]) return i;
    }
    return std::nullopt;
  }

  void Begin(size_t step) {
    step_ = step;
    ticks_ = 0;
    SetStepLine(kSteps[step].line);
    loop_.SetTimer(window_, kSteps[step].timer_id, kSteps[step].tick_ms);
  }

  void SetStepLine(const std::string& text) {
    ui::CurrentView().SetItemText(window_, kStepLineId, text);
  }
  // Maps 0 to kStartupProgressEnd onto the view's range: tick 5 of 10 shows half of
  // kProgressRange.
  void SetProgress(int position) {
    ui::CurrentView().SetItemText(window_, kStartupProgressId,
                                  ui::ProgressText(position * ui::kProgressRange / kStartupProgressEnd));
  }

  void Tick(uintptr_t id) {
    // Ticks from a timer that is not the current step's timer are ignored.
    if (id != kSteps[step_].timer_id) return;
    if (step_ == kScanStep) {
      ScanTick();
      return;
    }
    SetProgress(++ticks_);
    // The bar fills on tick 10 and the step ends on tick 11, so a 150 ms step lasts about 1.65 s
    // before the next one starts.
    if (ticks_ <= kStartupProgressEnd) return;
    loop_.KillTimer(window_, id);
    SetProgress(0);
    if (const std::optional<size_t> next = NextStep(step_ + 1)) {
      Begin(*next);
    } else {
      loop_.EndModal(window_, ui::IDCANCEL);
    }
  }

  void ScanTick() {
    // The walk starts on the first tick, into the caller's list in the scan-only state and into
    // the worker's own list otherwise; that same tick also moves the bar to 1.
    if (ticks_ == 0) {
      HitList* target = state_ == StartupDialogState::kScanOnly ? hits_ : &worker_.own_hits();
      worker_.Start(context_, loop_, window_, target);
    }
    if (ticks_ < kStartupProgressEnd) {
      SetProgress(++ticks_);
      return;
    }
    // The start-up sequence does not wait for the walk; a scan of its own does.
    if (state_ == StartupDialogState::kStartupSequence || worker_.finished()) {
      // Until the walk finishes, the scan-only state keeps ticking every 300 ms with the bar full.
      loop_.KillTimer(window_, kSteps[kScanStep].timer_id);
      loop_.EndModal(window_, ui::IDCANCEL);
    }
  }

  ui::LResult Procedure(uint32_t message, ui::WParam wparam, ui::LParam lparam) {
    switch (message) {
      case ui::kWmTimer:
        Tick(wparam);
        return 0;
      case kMsgQuickScanProgress:
        // lparam carries the executable name that the walk has reached; a zero lparam leaves the
        // line unchanged.
        if (lparam != 0) SetStepLine(QuickScanStepText(reinterpret_cast<const char*>(lparam)));
        return 0;
      case ui::kWmCommand:
        // Only the low word of wparam holds the command id.
        if ((wparam & 0xFFFF) == static_cast<ui::WParam>(ui::IDCANCEL)) {
          loop_.EndModal(window_, ui::IDCANCEL);
        }
        return 0;
      case ui::kWmDestroy:
        ui::CurrentView().CloseWindow(window_);
        return 0;
      default:
        return 0;
    }
  }

  ui::EventLoop& loop_;
  StartupDialogState state_;
  ScanContext& context_;
  HitList* hits_;
  QuickScanWorker& worker_;
  std::array<bool, 4> shown_{};
  ui::WindowHandle window_ = 0;
  size_t step_ = 0;
  int ticks_ = 0;
};

}  // namespace

intptr_t RunStartupDialog(ui::EventLoop& loop, StartupDialogState state, const StartupSteps& steps,
                          ScanContext& context, HitList* hits, QuickScanWorker& worker) {
  StartupDialog dialog(loop, state, steps, context, hits, worker);
  const intptr_t result = dialog.Run();
  // A scan of its own is read by the caller next: its walk must be over.
  if (state == StartupDialogState::kScanOnly) worker.Join();
  return result;
}

QuickScanWorker::~QuickScanWorker() { Join(/*stop=*/true); }

void QuickScanWorker::Start(ScanContext& context, ui::EventLoop& loop, ui::WindowHandle window,
                            HitList* hits) {
  // A walk that is still running is stopped and joined before the flags are reset and thread_ is
  // reassigned; assigning to a joinable std::thread would terminate the program.
  Join(/*stop=*/true);
  finished_ = false;
  stop_ = false;
  // context and loop are captured by reference, so they must outlive the thread; finished_ is set
  // only after QuickSystemScan returns.
  thread_ = std::thread([this, &context, &loop, window, hits] {
    ProcessWalkOptions options;
    options.loop = &loop;
    options.window = window;
    options.pause_ms = kProcessPauseMs;
    options.stop = &stop_;
    QuickSystemScan(context, options, hits);
    finished_ = true;
  });
}

void QuickScanWorker::Join(bool stop) {
  if (!thread_.joinable()) return;
  // The stop flag is set before waiting, so the join returns once the walk has seen it at its next
  // process.
  if (stop) stop_ = true;
  thread_.join();
}

std::string QuickScanStepText(const char* executable_name) {
  return std::string("Quick System Scan: ") + executable_name;
}

ui::DialogRequest DescribeStartupDialog(const std::string& step_line) {
  ui::DialogRequest request;
  request.dialog = kStartupDialog;
  request.caption = core::LoadString(core::kIdsProductName);
  request.background = "bkimage\\bg_start.bmp";
  request.Text(step_line, kStepLineId).Progress(kStartupProgressId, 0);
  return request;
}

}  // namespace kst::scan
