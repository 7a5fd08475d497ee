/*
 * Runs computer cleaning and the follow-up trace analysis on worker threads, and moves the main
 * window between the cleaned and found reports. StartCleaning and OnAnalysisStart each start a
 * thread guarded by an atomic flag, and both share one progress window that is created on demand.
 * Each flag is cleared before its thread's notification, so the next request is accepted. job_
 * keeps the last request for OnCleaningDone, and report_mode_ carries the report kind from
 * ShowLastItemsCleaned to OnAnalysisDone.
 */
#include "clean/cleaning_controller.h"

#include "clean/analysis.h"
#include "clean/cleaning_dialogs.h"
#include "clean/cleaning_reports.h"
#include "core/log.h"
#include "core/statistics.h"
#include "core/string_table.h"
#include "ui/dialog.h"
#include "ui/view.h"

namespace kst::clean {
namespace {

constexpr uint32_t kIdsProgressTitle = 57879;
constexpr char kProgressText[] = "Computer Cleaning processing......";

}  // namespace

CleaningController::CleaningController(ui::EventLoop& loop, CleaningSets& sets)
    : loop_(loop), sets_(sets) {}

CleaningController::~CleaningController() {
  // Both threads are joined before the progress window is destroyed.
  if (worker_.joinable()) worker_.join();
  if (analysis_.joinable()) analysis_.join();
  if (progress_ && loop_.IsWindow(progress_)) loop_.DestroyWindow(progress_);
}

void CleaningController::EnsureProgressWindow() {
  if (progress_ && loop_.IsWindow(progress_)) return;
  progress_ = loop_.CreateWindow(
      [](ui::WindowHandle window, uint32_t message, ui::WParam, ui::LParam) -> ui::LResult {
        // kMsgHideProgress is the message NotifyAnalysisDone posts to hide this window.
        if (message == kMsgHideProgress) ui::CurrentView().ShowWindow(window, false);
        if (message == ui::kWmDestroy) ui::CurrentView().CloseWindow(window);
        return 0;
      });
  ui::DialogRequest request;
  request.dialog = "1159";
  request.caption = core::LoadString(kIdsProgressTitle);
  request.Text(kProgressText);
  ui::CurrentView().OpenWindow(progress_, request);
  // The window starts hidden; callers show it.
  ui::CurrentView().ShowWindow(progress_, false);
}

void CleaningController::ShowProgress(bool visible) {
  ui::CurrentView().ShowWindow(progress_, visible);
}

bool CleaningController::StartCleaning(ui::WindowHandle main_window, const CleaningSet* selection,
                                       int32_t skip_browser, int32_t skip_windows,
                                       int32_t report_kind) {
  if (running_.load()) {
    core::LogLine("Computer Cleaning is still running; the new request was not started");
    return false;
  }
  // A finished thread is joined before worker_ is reassigned, because assigning over a joinable
  // std::thread calls std::terminate.
  if (worker_.joinable()) worker_.join();
  EnsureProgressWindow();
  if (!(skip_browser && skip_windows)) ShowProgress(true);
  job_ = CleaningJob{progress_,   skip_browser, skip_windows, selection,
                     report_kind, main_window,  &loop_};
  core::AddStatistic("autocleanp", 1);
  running_ = true;
  // The thread takes a copy of the job, so a later StartCleaning can overwrite job_ without
  // affecting it.
  worker_ = std::thread([this, job = job_] {
    if (job.selection) CleanGroups(*job.selection, job.skip_browser == 0, job.skip_windows == 0);
    running_ = false;  // before the news, so the report may start the next run
    NotifyCleaningDone(job);
  });
  return true;
}

void CleaningController::OpenCleaningDialog(ui::WindowHandle main_window, bool browser) {
  if (RunCleanDialog(main_window, browser, &sets_) != ui::IDOK) return;
  if (browser && sets_.manual.AnyBrowser()) {
    StartCleaning(main_window, &sets_.manual, 0, 1, kReportBrowser);
  } else if (!browser && sets_.manual.AnyWindows()) {
    StartCleaning(main_window, &sets_.manual, 1, 0, kReportWindows);
  }
}

void CleaningController::OpenSettingsDialog(ui::WindowHandle main_window) {
  RunCleaningSettingsDialog(main_window, &sets_);
}

void CleaningController::StartupCleaning(ui::WindowHandle main_window, bool enabled) {
  if (enabled && sets_.startup.Any()) StartCleaning(main_window, &sets_.startup, 0, 0, kReportNone);
}

void CleaningController::OnCleaningDone(ui::WindowHandle main_window, intptr_t wparam) {
  // A wparam below 1 uses the stored job's kind. Any kind other than kReportBrowser, kReportNone
  // included, gives the Windows mode.
  const intptr_t kind = wparam < 1 ? job_.report_kind : wparam;
  ShowLastItemsCleaned(main_window,
                       kind == kReportBrowser ? kReportModeBrowser : kReportModeWindows);
}

void CleaningController::ShowLastItemsCleaned(ui::WindowHandle main_window, int mode) {
  report_mode_ = mode;
  // A true result starts the analysis through a posted message rather than a direct call.
  if (clean::ShowLastItemsCleaned(main_window, mode))
    loop_.PostMessage(main_window, ui::kMsgAnalysisStart, 0, 0);
}

void CleaningController::OnAnalysisStart(ui::WindowHandle main_window) {
  // A request during a running analysis is dropped; a finished thread is joined before reuse.
  if (analysing_.load()) return;
  if (analysis_.joinable()) analysis_.join();
  EnsureProgressWindow();
  ShowProgress(true);
  analysing_ = true;
  // The progress handle is captured by value for the end notification.
  analysis_ = std::thread([this, main_window, progress = progress_] {
    WriteAnalysis(MeasureTraces());
    analysing_ = false;
    NotifyAnalysisDone(loop_, main_window, progress);
  });
}

void CleaningController::OnAnalysisDone(ui::WindowHandle main_window) {
  // Showing the found report can lead back to the cleaned report in the same mode.
  if (ShowNewItemsFound(main_window, report_mode_)) ShowLastItemsCleaned(main_window, report_mode_);
}

}  // namespace kst::clean
