// The panel's window states and the login's timers and idle measure.
#include "app/companion_registration.h"
#include "app/panel_messages.h"
#include "app/switchboard.h"
#include "core/log.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/clock.h"

namespace kst::app {
namespace {

using platform::RegRoot;

// The clock value is cut to 32 bits to fit the DWORD; IsStillActive reads it back as a count of
// seconds.
void StampActivity() {
  core::WriteRegDword(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kActivityTime,
                      static_cast<uint32_t>(platform::CurrentClock().Now()));
}

}  // namespace

bool Switchboard::IsStillActive() {
  const int64_t now = platform::CurrentClock().Now();
  uint32_t stamp = 0;
  // With no stamp stored, last equals now, so idle is 0 and the session counts as active.
  int64_t last = now;
  if (core::ReadRegDword(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kActivityTime,
                         &stamp))
    last = stamp;
  int64_t idle = now - last;
  // While the idle watcher runs, the time since the last input replaces the stamp: 125000 ms gives
  // 125 s of idle.
  if (idle_watcher_started_) {
    // Unsigned, so a wrapped tick count still gives the right difference.
    const uint32_t ms = platform::CurrentClock().TickCount() - features_.IdleUiGetLastInputTime();
    idle = ms / 1000;
  }
  // With idle_minutes 10 the limit is 600 s: 600 still counts as active, and 601 leaves the answer
  // to JobPending.
  if (idle <= static_cast<int64_t>(app_.login_record.idle_minutes) * 60) return true;
  // The logout waits for a running job to end.
  return features_.JobPending();
}

void Switchboard::ShowMainWindow() {
  // Only a hidden, enabled panel is shown; the kShowing state covers the setting writes that
  // follow.
  if (app_.disabled || state_ != WindowState::kHidden) return;
  state_ = WindowState::kShowing;
  StampActivity();
  // The four line lists are cleared each time the panel opens.
  for (const char* list : {core::setting::kExeLine, core::setting::kDelLine,
                           core::setting::kScanLine, core::setting::kDenLine}) {
    core::DeleteRegValue(RegRoot::kCurrentUser, core::kSettingsKey, list);
  }
  core::SetStringSetting(core::kSettingsSection, core::setting::kBaseDir,
                         app_.login_record.secure_folder_path);
  state_ = WindowState::kShown;
  UpdateTray();
  view_.ShowPanel(true);
  // Stamped again after showing, so the idle time starts from the moment the panel is visible.
  StampActivity();
}

void Switchboard::HideMainWindow() {
  // During kHiding, UpdateTray takes its default branch and the tray shows the working state until
  // the login record is saved.
  if (state_ != WindowState::kShown) return;
  view_.ShowPanel(false);
  state_ = WindowState::kHiding;
  UpdateTray();
  features_.DropOpenedFiles();
  core::SaveLoginRecord(app_.login_record);
  PollHandOff();
  state_ = WindowState::kHidden;
  UpdateTray();
}

void Switchboard::ToggleMainWindow() {
  if (state_ == WindowState::kShown) {
    HideMainWindow();
  } else if (state_ == WindowState::kHidden) {
    // A confirmed uninstall turns the next open request into the uninstall question; in kShowing
    // or kHiding the toggle does nothing.
    if (uninstall_confirmed_) {
      AskUninstall();
    } else if (!app_.disabled) {
      ShowMainWindow();
    }
  }
}

void Switchboard::OnLoggedIn() {
  app_.logged_in = true;
  SetTimer(kTimerAutoLogout);
  SetTimer(kTimerHousekeeping);
  // Only a return of exactly 1 counts as started; IsStillActive then measures idle time by input,
  // and OnLoggedOut terminates the watcher.
  idle_watcher_started_ = features_.IdleUiInit() == 1;
  if (!idle_watcher_started_) core::LogLine("Error initializing IDle DLL -- Aborting");
  UpdateTray();
}

void Switchboard::OnLoggedOut() {
  app_.logged_in = false;
  KillTimer(kTimerAutoLogout.id);
  KillTimer(kTimerHousekeeping.id);
  // Terminated only when it was started, so a failed init is never matched by a Term.
  if (idle_watcher_started_) features_.IdleUiTerm();
  idle_watcher_started_ = false;
  UpdateTray();
}

void Switchboard::UpdateTray() {
  view_.ShowSessionState(app_.logged_in, app_.disabled);
  switch (state_) {
    case WindowState::kShown:
      // A shown panel gets its own tray state, a hidden one shows disabled and login state, and
      // kShowing or kHiding shows working.
      tray_.SetPanelVisible();
      break;
    case WindowState::kHidden:
      tray_.SetNormal(app_.disabled, app_.logged_in);
      break;
    default:
      tray_.SetWorking();
      break;
  }
}

void Switchboard::PauseForPasswordChange(bool pause) {
  if (pause) {
    KillTimer(kTimerHandOff.id);
    KillTimer(kTimerAutoLogout.id);
    return;
  }
  // The hand-off timer always restarts, but the auto-logout timer restarts only when someone is
  // logged in, which matches what OnLoggedIn and OnLoggedOut do.
  SetTimer(kTimerHandOff);
  if (app_.logged_in) SetTimer(kTimerAutoLogout);
}

bool Switchboard::EnsureLoggedIn() {
  if (app_.logged_in) return true;
  // A failed or refused login changes no state and no timer.
  if (!features_.Login(window_)) return false;
  OnLoggedIn();
  return true;
}

}  // namespace kst::app
