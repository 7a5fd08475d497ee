// Disable, Enable and the state that follows the protection switches.
#include "app/log.h"
#include "app/string_table.h"
#include "app/switchboard.h"

namespace kst::app {
namespace {

constexpr uint32_t kIdsActiveProtectEnabled = 57923;
constexpr uint32_t kIdsActiveProtectDisabled = 57924;
// Scan schedule type "at start-up".
constexpr int32_t kScheduleAtStartup = 4;

}  // namespace

void Switchboard::ApplyProtectionState() {
  std::string tip = LoadString(kIdsProductName);
  if (!app_.disabled)
    tip += LoadString(app_.active_protect ? kIdsActiveProtectEnabled : kIdsActiveProtectDisabled);
  tray_.SetTooltipText(tip);
  if (app_.active_protect) {
    features_.StartMonitor();
  } else {
    features_.StopMonitor();
  }
}

void Switchboard::Disable() {
  app_.disabled = true;
  if (app_.logged_in) {
    features_.Logout();
    OnLoggedOut();
  }
  if (state_ == WindowState::kShown) HideMainWindow();
  UpdateTray();
  RegisterContextMenu(false);
  ApplyProtectionState();
  if (app_.pepg_hook_up) {
    features_.PpsUiTerm();
    app_.pepg_hook_up = false;
  }
}

void Switchboard::Enable() {
  app_.disabled = false;
  UpdateTray();
  features_.ShowStartupDialog();
  if (app_.quick_schedule.scan_type == kScheduleAtStartup) features_.StartSilentQuickScan(window_);
  RegisterContextMenu(true);
  ApplyProtectionState();
  if (app_.pepg_active && !app_.pepg_hook_up) {
    app_.pepg_hook_up = features_.PpsUiInit() != 0;
    if (!app_.pepg_hook_up) LogLine("Error initializing IDle DLL -- Aborting");
  }
}

}  // namespace kst::app
