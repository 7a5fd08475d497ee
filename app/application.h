// The application object: the state of the main process for its whole run.
// Created before start-up, read by the panel and the features.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "clean/cleaning_set.h"
#include "core/login_record.h"
#include "core/scan_schedule.h"
#include "platform/sync.h"

namespace kst::app {

using core::ScanSchedule;

struct Application {
  core::LoginRecord login_record{};
  bool language_loaded = false;
  // The manual and the start-up selections of Computer Cleaning.
  clean::CleaningSets cleaning;
  bool restart_after_uninstall = false;
  std::unique_ptr<platform::NamedMutex> instance_mutex;
  bool pepg_active = false;
  bool logged_in = false;
  bool hide_launcher_when_logged_out = false;
  bool disabled = false;
  bool active_protect = false;
  ScanSchedule full_schedule;
  ScanSchedule quick_schedule;
  bool scheduled_scan = false;
  // Re-entrance counter of the timer work; above 0 means busy. Workers
  // only read it.
  std::atomic<int> busy{0};
  bool scheduled_cleaning = false;
  // 1 while no timer-started scan holds the scan slot.
  std::atomic<int> scan_permit{1};
  // Installed database versions; the update workers write them.
  std::atomic<int32_t> hack_ver{0};
  std::atomic<int32_t> web_ver{0};
  std::atomic<int32_t> shk_ver{0};
  std::atomic<int32_t> sweb_ver{0};
  bool web_protection = false;
  bool uninstall_requested = false;
  bool pepg_hook_up = false;

  // The command line read back from "cmdline" during start-up.
  std::string startup_command_line;
};

// Raises the busy counter for a scope.
class BusyScope {
 public:
  explicit BusyScope(Application& app) : app_(app) { ++app_.busy; }
  ~BusyScope() { --app_.busy; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  Application& app_;
};

}  // namespace kst::app
