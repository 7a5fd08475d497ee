// Computer Cleaning as the main window runs it: the dialogs, StartCleaning
// and its worker, the progress window, the analysis worker and the reports
// that follow them. Lives on the loop thread of the main window.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "clean/cleaning_run.h"
#include "clean/cleaning_set.h"
#include "ui/event_loop.h"

namespace kst::clean {

class CleaningController {
 public:
  // `sets` belongs to the application object and outlives this.
  CleaningController(ui::EventLoop& loop, CleaningSets& sets);
  ~CleaningController();  // waits for running workers
  CleaningController(const CleaningController&) = delete;
  CleaningController& operator=(const CleaningController&) = delete;

  // Panel buttons: the dialog, then a cleaning of what it chose.
  void OpenCleaningDialog(ui::WindowHandle main_window, bool browser);
  void OpenSettingsDialog(ui::WindowHandle main_window);
  // Timer 104: cleans the start-up selection when `enabled` (stclean) and it
  // holds a category; both groups, no report.
  void StartupCleaning(ui::WindowHandle main_window, bool enabled);

  // Returns at once; the work runs on the cleaning worker. False, and
  // nothing starts, while an earlier run is still working: one job block
  // serves one run at a time.
  bool StartCleaning(ui::WindowHandle main_window, const CleaningSet* selection,
                     int32_t skip_browser, int32_t skip_windows, int32_t report_kind);
  bool Running() const { return running_.load(); }

  // Messages of the main window.
  void OnCleaningDone(ui::WindowHandle main_window, intptr_t wparam);  // 0x478
  void OnAnalysisStart(ui::WindowHandle main_window);                  // 0x46B
  void OnAnalysisDone(ui::WindowHandle main_window);                   // 0x46C
  // The report buttons of the cleaning page.
  void ShowLastItemsCleaned(ui::WindowHandle main_window, int mode);

  ui::WindowHandle progress_window() const { return progress_; }

 private:
  void EnsureProgressWindow();
  void ShowProgress(bool visible);

  ui::EventLoop& loop_;
  CleaningSets& sets_;
  ui::WindowHandle progress_ = 0;
  CleaningJob job_;
  int report_mode_ = 1;
  std::atomic<bool> running_{false};
  std::thread worker_;
  std::atomic<bool> analysing_{false};
  std::thread analysis_;
};

}  // namespace kst::clean
