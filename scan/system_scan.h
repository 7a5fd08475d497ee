// The System Scan as the panel, the schedules, the hand-off and Active
// Protect start it: the application's result list, the scans of each kind
// with their result files and windows, and the start-up dialog.
#pragma once

#include <atomic>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/scan_schedule.h"
#include "scan/scan_context.h"
#include "scan/scan_hit.h"
#include "scan/startup_dialog.h"
#include "scan/threat_database.h"
#include "ui/event_loop.h"

namespace kst::scan {

class SystemScan {
 public:
  // `busy`: the application's busy counter, raised while a progress window
  // is open.
  explicit SystemScan(std::atomic<int>& busy);

  ThreatDatabase& database() { return database_; }
  ScanContext& context() { return context_; }
  // The hits of the last scan that reported through the list.
  const HitList& results() const { return results_; }
  void set_virus_test(VirusTest test) { context_.virus_test = std::move(test); }
  // How long the file-scan worker waits before it starts.
  void set_worker_start_pause_ms(uint32_t ms) { worker_start_pause_ms_ = ms; }

  // The start-up dialog in its start-up state; its scan goes on after it.
  void ShowStartupDialog(const StartupSteps& steps);

  // Panel and schedule: a fresh quick scan through the start-up dialog, its
  // result file and the result window.
  void QuickScan(ui::WindowHandle panel);
  // The quick scan without a dialog; a result window only when something
  // was found.
  void SilentQuickScan(ui::WindowHandle panel);
  // Every fixed drive, then the tracking cookies and the registry when the
  // walk was not stopped. `append`: the earlier results stay in the file.
  void FullScan(ui::WindowHandle panel, bool append);
  // The files and folders handed over from the shell.
  void CustomScan(ui::WindowHandle panel, const std::vector<std::string>& paths);
  // The results window over the result file of the latest scan.
  void OpenResults(ui::WindowHandle panel);
  // The schedule dialog; with OK the new schedules are written and returned.
  std::optional<core::ScanSchedules> OpenSchedule(ui::WindowHandle panel,
                                                  const core::ScanSchedules& current);

  // Timers 106 and 114: what the schedule says now, and the scan when it is
  // due. False when the timer stops.
  bool QuickScheduleTick(ui::WindowHandle panel, const core::ScanSchedule& schedule);
  bool FullScheduleTick(ui::WindowHandle panel, const core::ScanSchedule& schedule);
  // Timer 108.
  void ProcessCheck(ui::WindowHandle panel);

 private:
  intptr_t RunFiles(std::deque<std::string> paths, int mode);

  std::atomic<int>& busy_;
  ThreatDatabase database_;
  ScanContext context_;
  HitList results_;
  QuickScanWorker startup_worker_;
  uint32_t worker_start_pause_ms_;
};

}  // namespace kst::scan
