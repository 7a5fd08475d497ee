/*
 * Drives every kind of scan that the panel and the schedule timers start, around one owned threat
 * database, one scan context pointing at it and one hit list. Each scan clears the hit list and
 * runs, through the start-up dialog, a silent quick scan or a file walk. It then appends the hits
 * to the result file of its kind and opens a result window over either the list or the file. Quick
 * and custom scans delete their result file first, while a scheduled full scan keeps it and
 * appends.
 */
#include "scan/system_scan.h"

#include <functional>

#include "platform/clock.h"
#include "platform/files.h"
#include "scan/active_protect.h"
#include "scan/file_walk.h"
#include "scan/process_walk.h"
#include "scan/progress_window.h"
#include "scan/registry_scan.h"
#include "scan/result_file.h"
#include "scan/result_window.h"
#include "scan/schedule.h"
#include "scan/tracking_cookies.h"
#include "ui/dialog.h"

namespace kst::scan {
namespace {

// Whether a schedule's timer goes on; runs `scan` when the schedule is due.
bool ScheduleTick(const core::ScanSchedule& schedule, const std::function<void()>& scan) {
  // The schedule is judged against the local time now; kScan runs the scan and then stops the
  // timer, so a due schedule fires only once per timer.
  switch (DecideSchedule(schedule, platform::LocalTime(platform::CurrentClock().Now()))) {
    case ScheduleAction::kWait:
      return true;
    case ScheduleAction::kStop:
      return false;
    case ScheduleAction::kScan:
      scan();
      return false;
  }
  return true;
}

}  // namespace

SystemScan::SystemScan(std::atomic<int>& busy)
    : busy_(busy), worker_start_pause_ms_(kWorkerStartPauseMs) {
  // Every scan reached through context_ reads this object's database.
  context_.database = &database_;
}

void SystemScan::ShowStartupDialog(const StartupSteps& steps) {
  RunStartupDialog(ui::CurrentEventLoop(), StartupDialogState::kStartupSequence, steps, context_,
                   nullptr, startup_worker_);
}

void SystemScan::QuickScan(ui::WindowHandle panel) {
  // Deleting first leaves the file with only this scan's hits once they are appended below.
  DeleteResultFile(kQuickScan);
  results_.clear();
  RunStartupDialog(ui::CurrentEventLoop(), StartupDialogState::kScanOnly, {}, context_, &results_,
                   startup_worker_);
  AppendResultFile(kQuickScan, results_);
  ShowResultWindow(panel, kQuickScan, /*from_file=*/false, results_);
}

void SystemScan::SilentQuickScan(ui::WindowHandle panel) {
  DeleteResultFile(kQuickScan);
  results_.clear();
  ProcessWalkOptions options;
  options.loop = &ui::CurrentEventLoop();
  options.window = panel;
  QuickSystemScan(context_, options, &results_);
  if (!results_.empty()) ShowResultWindow(panel, kQuickScan, /*from_file=*/false, results_);
  AppendResultFile(kQuickScan, results_);
  results_.clear();
}

intptr_t SystemScan::RunFiles(std::deque<std::string> paths, int mode) {
  // Raised for the whole walk, including its progress window, and lowered whatever result the walk
  // returns.
  ++busy_;
  const intptr_t result = RunFileScan(ui::CurrentEventLoop(), context_, std::move(paths), mode,
                                      &results_, worker_start_pause_ms_);
  --busy_;
  return result;
}

void SystemScan::FullScan(ui::WindowHandle panel, bool append) {
  if (!append) DeleteResultFile(kFullScan);
  results_.clear();
  // The cookies and the registry are scanned only when the walk ended with OK; any other result
  // still writes and shows the file hits gathered so far.
  if (RunFiles(FixedDriveRoots(), kFullScan) == ui::IDOK) {
    ScanTrackingCookies(database_, &results_);
    ScanRegistry(context_, &results_);
  }
  AppendResultFile(kFullScan, results_);
  ShowResultWindow(panel, kFullScan, /*from_file=*/true, results_);
}

void SystemScan::CustomScan(ui::WindowHandle panel, const std::vector<std::string>& paths) {
  // With nothing handed over the scan does not run, and the last custom result file stays as it
  // was.
  if (paths.empty()) return;
  DeleteResultFile(kCustomScan);
  results_.clear();
  RunFiles(std::deque<std::string>(paths.begin(), paths.end()), kCustomScan);
  AppendResultFile(kCustomScan, results_);
  ShowResultWindow(panel, kCustomScan, /*from_file=*/false, results_);
}

void SystemScan::OpenResults(ui::WindowHandle panel) {
  // The newest result file is the latest scan's.
  int mode = kQuickScan;
  // A strict comparison keeps the earlier kind on equal times; with no result file at all, the
  // quick-scan file is opened.
  platform::FileTime newest = 0;
  for (int candidate : {kQuickScan, kFullScan, kCustomScan}) {
    platform::FileInfo info;
    if (platform::GetFileInfo(ResultFilePath(candidate), &info) && info.last_write_time > newest) {
      newest = info.last_write_time;
      mode = candidate;
    }
  }
  ShowResultWindow(panel, mode, /*from_file=*/true, {});
}

std::optional<core::ScanSchedules> SystemScan::OpenSchedule(ui::WindowHandle panel,
                                                            const core::ScanSchedules& current) {
  std::optional<core::ScanSchedules> chosen = RunScheduleDialog(panel, current);
  // Only an OK with a choice is saved; Cancel leaves the stored schedules untouched.
  if (chosen) core::WriteScanSchedules(*chosen);
  return chosen;
}

bool SystemScan::QuickScheduleTick(ui::WindowHandle panel, const core::ScanSchedule& schedule) {
  return ScheduleTick(schedule, [&] {
    // An at-start-up schedule scans silently, without the start-up dialog; every other type shows
    // it.
    if (schedule.scan_type == core::kAtStartup) {
      SilentQuickScan(panel);
    } else {
      QuickScan(panel);
    }
  });
}

bool SystemScan::FullScheduleTick(ui::WindowHandle panel, const core::ScanSchedule& schedule) {
  return ScheduleTick(schedule, [&] { FullScan(panel, /*append=*/true); });
}

void SystemScan::ProcessCheck(ui::WindowHandle panel) { ActiveProtectCheck(context_, panel); }

}  // namespace kst::scan
