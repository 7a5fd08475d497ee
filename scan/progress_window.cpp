/*
 * Runs a Full or Custom scan behind a modal progress window: RunFileScan opens the window, starts
 * the file walk on a worker thread and runs the modal loop until the worker posts an OK command or
 * the user confirms Stop Scan. The worker calls Exists and ShowPath, while Procedure and AskStop
 * run on the loop thread; a mutex-guarded pending path and posted flag are what the two share. The
 * window object lives on RunFileScan's stack until the worker is joined.
 */
#include "scan/progress_window.h"

#include <mutex>
#include <thread>

#include "core/string_table.h"
#include "platform/clock.h"
#include "scan/file_walk.h"
#include "ui/message_box.h"
#include "ui/view.h"

namespace kst::scan {
namespace {

constexpr char kStopQuestion[] = "Are you sure you want to stop the scan?";

class ProgressWindow final : public FileWalkWindow {
 public:
  explicit ProgressWindow(ui::EventLoop& loop) : loop_(loop) {}

  // Must run before the worker starts, since Exists and ShowPath read window_; the procedure
  // captures this, so the object has to outlive the window.
  ui::WindowHandle Open(int mode) {
    window_ = loop_.CreateWindow([this](ui::WindowHandle, uint32_t message, ui::WParam wparam,
                                        ui::LParam) { return Procedure(message, wparam); });
    ui::CurrentView().OpenWindow(window_, DescribeProgressWindow(mode));
    return window_;
  }

  // Worker thread.
  bool Exists() override { return loop_.IsWindow(window_); }
  void ShowPath(const std::string& path) override {
    std::lock_guard lock(mutex_);
    // Overwrites any path not yet shown; if the post fails the flag stays false and the next call
    // posts again.
    pending_path_ = path;
    // One message at a time: the window shows the newest path when it gets
    // to it, however fast the walk finds folders.
    if (!path_posted_) path_posted_ = loop_.PostMessage(window_, kMsgShowScanPath, 0, 0);
  }

 private:
  ui::LResult Procedure(uint32_t message, ui::WParam wparam) {
    switch (message) {
      case kMsgShowScanPath: {
        std::string path;
        {
          std::lock_guard lock(mutex_);
          // Taking the path and clearing the flag together lets the next ShowPath post a fresh
          // message.
          path.swap(pending_path_);
          path_posted_ = false;
        }
        // While the stop question is up the line stays as it was; the taken path is dropped, not
        // kept for later.
        if (!updates_suspended_) ui::CurrentView().SetItemText(window_, kPathLineId, path);
        return 0;
      }
      case ui::kWmCommand:
        // The low word of wparam is the control id; the worker's finishing IDOK command arrives
        // here too.
        if ((wparam & 0xFFFF) == static_cast<ui::WParam>(ui::IDOK)) {
          loop_.EndModal(window_, ui::IDOK);
        } else if ((wparam & 0xFFFF) == static_cast<ui::WParam>(kStopScanId)) {
          AskStop();
        }
        return 0;
      case ui::kWmDestroy:
        ui::CurrentView().CloseWindow(window_);
        return 0;
      default:
        return 0;
    }
  }

  void AskStop() {
    // Set before the question so that path messages handled meanwhile leave the line unchanged.
    updates_suspended_ = true;
    const int answer = ui::MessageBox(window_, kStopQuestion, core::LoadString(core::kIdsQuestion),
                                      ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_TOPMOST);
    if (answer == ui::IDYES) {
      // IDCANCEL tells RunFileScan the user stopped; once the window is gone the worker's Exists
      // turns false.
      loop_.EndModal(window_, ui::IDCANCEL);
    } else {
      updates_suspended_ = false;
    }
  }

  ui::EventLoop& loop_;
  ui::WindowHandle window_ = 0;
  bool updates_suspended_ = false;  // loop thread only
  std::mutex mutex_;                // guards the two below
  std::string pending_path_;
  bool path_posted_ = false;
};

}  // namespace

ui::DialogRequest DescribeProgressWindow(int mode) {
  ui::DialogRequest request;
  request.dialog = kProgressDialog;
  request.caption = core::LoadString(core::kIdsProductName);
  // Custom scans get their own background image; every other mode gets the other one.
  request.background = mode == kCustomScan ? "bkimage\\tlb_22.bmp" : "bkimage\\tlb_02.bmp";
  request.Text("Scanning").Text("", kPathLineId).Button(kStopScanId, "&Stop Scan");
  request.default_button = kStopScanId;
  request.cancel_button = kStopScanId;
  return request;
}

intptr_t RunFileScan(ui::EventLoop& loop, ScanContext& context, std::deque<std::string> paths,
                     int mode, HitList* hits, uint32_t start_pause_ms) {
  ProgressWindow window(loop);
  const ui::WindowHandle handle = window.Open(mode);
  // paths is moved into the worker and, being mutable, moved again into RunFileWalk; the worker
  // posts IDOK when the walk ends, finished or stopped.
  std::thread worker(
      [&loop, &context, &window, handle, hits, start_pause_ms, paths = std::move(paths)]() mutable {
        if (start_pause_ms > 0) platform::CurrentClock().SleepMs(start_pause_ms);
        RunFileWalk(context, std::move(paths), window, hits);
        loop.PostMessage(handle, ui::kWmCommand, ui::IDOK, 0);
      });
  const intptr_t result = loop.RunModal(handle);
  // The window is gone: the worker ends at its next file and no hit comes after.
  worker.join();
  // Any modal result other than IDOK is reported as IDCANCEL.
  return result == ui::IDOK ? ui::IDOK : ui::IDCANCEL;
}

}  // namespace kst::scan
