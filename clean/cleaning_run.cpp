/*
 * Runs a cleaning on the calling thread. CleanGroups resets each group's counters and calls the
 * cleaner of every selected category, and RunCleaning adds the completion messages after it. The
 * selection is read through the job's pointer at each step, so each flag is used as it stands when
 * that step is reached.
 */
#include "clean/cleaning_run.h"

#include "clean/browser_traces.h"
#include "clean/trace_files.h"
#include "clean/windows_traces.h"

namespace kst::clean {
namespace {

// Before any cleaner of the group runs, each category's cleaned section is written with the
// category's flag and 0, for unselected categories as well as selected ones.
void ResetCounters(const CleaningSet& selection, const auto& order) {
  for (int c : order) WriteCounters(kCategories[c].cleaned_section, selection.Get(c), 0);
}

}  // namespace

void CleanGroups(const CleaningSet& selection, bool browser, bool windows) {
  // A group with no flag set is skipped entirely, counters included.
  if (browser && selection.AnyBrowser()) {
    ResetCounters(selection, kBrowserOrder);
    if (selection.Get(kCookies)) CleanCookies();
    if (selection.Get(kBrowserTemp)) CleanBrowserCache();
    if (selection.Get(kHistory)) CleanHistory();
    if (selection.Get(kAddressBar)) CleanAddressBar();
    if (selection.Get(kAutoComplete)) CleanAutoComplete();
  }
  if (windows && selection.AnyWindows()) {
    ResetCounters(selection, kWindowsOrder);
    if (selection.Get(kRecycleBin)) CleanRecycleBin();
    if (selection.Get(kDocuments)) CleanRecentDocuments();
    if (selection.Get(kSearchRecords)) CleanSearchHistory();
    if (selection.Get(kSystemTemp)) CleanSystemTemp();
  }
}

void RunCleaning(const CleaningJob& job) {
  // Only a skip value of 0 cleans that group; a null selection cleans nothing but still sends the
  // notices.
  if (job.selection) CleanGroups(*job.selection, job.skip_browser == 0, job.skip_windows == 0);
  NotifyCleaningDone(job);
}

void NotifyCleaningDone(const CleaningJob& job) {
  // A null loop falls back to the loop in force on the calling thread.
  ui::EventLoop& loop = job.loop ? *job.loop : ui::CurrentEventLoop();
  // IsWindow keeps a progress window that is already destroyed from being posted to.
  if (job.progress_window && loop.IsWindow(job.progress_window))
    loop.PostMessage(job.progress_window, kMsgHideProgress, 0, 0);
  // A report_kind of zero or less posts nothing; otherwise the main window gets it as wParam.
  if (job.report_kind > 0 && job.main_window)
    loop.PostMessage(job.main_window, ui::kMsgCleaningDone,
                     static_cast<ui::WParam>(job.report_kind), 0);
}

}  // namespace kst::clean
