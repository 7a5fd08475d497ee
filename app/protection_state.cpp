// Disable, Enable and the state that follows the protection switches.
#include "app/switchboard.h"
#include "core/log.h"
#include "core/string_table.h"

namespace kst::app {
namespace {

constexpr uint32_t kIdsActiveProtectEnabled = 57923;
constexpr uint32_t kIdsActiveProtectDisabled = 57924;

}  // namespace

void Switchboard::ApplyProtectionState() {
  bool monitoring = false;
  if (app_.active_protect) {
    // Monitoring is true only when StartMonitor succeeds; with the switch off it stays false.
    monitoring = features_.StartMonitor();
  } else {
    features_.StopMonitor();
  }
  // The tip never claims protection that a missing driver cannot give.
  std::string tip = core::LoadString(core::kIdsProductName);
  // A disabled program's tip is the product name alone, with no protection text.
  if (!app_.disabled)
    tip += core::LoadString(monitoring ? kIdsActiveProtectEnabled : kIdsActiveProtectDisabled);
  tray_.SetTooltipText(tip);
}

void Switchboard::Disable() {
  app_.disabled = true;
  // The Secure Folder is logged out before the panel is hidden, so HideMainWindow saves the record
  // of a session that has already ended.
  if (app_.logged_in) {
    features_.Logout();
    OnLoggedOut();
  }
  if (state_ == WindowState::kShown) HideMainWindow();
  UpdateTray();
  RegisterContextMenu(false);
  ApplyProtectionState();
  // The hook is torn down only when it was set up, and it is marked down afterwards, so a later
  // Enable can set it up again.
  if (app_.pepg_hook_up) {
    features_.PpsUiTerm();
    app_.pepg_hook_up = false;
  }
}

void Switchboard::Enable() {
  app_.disabled = false;
  UpdateTray();
  features_.ShowStartupDialog();
  // Only the at-start-up quick schedule starts a silent quick scan here.
  if (app_.quick_schedule.scan_type == core::kAtStartup) features_.StartSilentQuickScan(window_);
  RegisterContextMenu(true);
  ApplyProtectionState();
  if (app_.pepg_active && !app_.pepg_hook_up) {
    // Any nonzero return from PpsUiInit counts as the hook being up.
    app_.pepg_hook_up = features_.PpsUiInit() != 0;
    if (!app_.pepg_hook_up) core::LogLine("Error initializing IDle DLL -- Aborting");
  }
}

}  // namespace kst::app
