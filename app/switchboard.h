// The main panel's clock and switchboard: its window on the event loop, the
// timers 100 to 120 and their duties, the hand-off poll, the private
// messages, the option switches, the page commands, the window states and
// the login's timers. The skinned rendering belongs to the front end
// (PanelView); the features are reached through Features.
//
// Everything runs on the loop thread of CurrentEventLoop().
#pragma once

#include <cstdint>
#include <string>

#include "app/application.h"
#include "app/features.h"
#include "app/panel_view.h"
#include "app/tray.h"
#include "ui/event_loop.h"

namespace kst::app {

// Window states of the panel.
enum class WindowState : int { kShown = 1, kShowing = 2, kHidden = 3, kHiding = 4 };

// Settings panel modes.
inline constexpr int kSettingsActiveProtect = 0;
inline constexpr int kSettingsPepg = 1;
inline constexpr int kSettingsScan = 2;
inline constexpr int kSettingsCleaning = 3;
inline constexpr int kSettingsUpdate = 5;
inline constexpr int kSettingsIwdl = 6;

class Switchboard {
 public:
  Switchboard(Application& app, Features& features, Tray& tray, PanelView& view);
  ~Switchboard();
  Switchboard(const Switchboard&) = delete;
  Switchboard& operator=(const Switchboard&) = delete;

  // Creates the window and runs the opening steps, without pumping. Run()
  // calls it; tests call it to drive the loop themselves.
  ui::WindowHandle Open();
  // Opens (when not yet open) and runs the panel modally until it ends;
  // returns ui::IDCANCEL when the cancel command ended it.
  intptr_t Run();
  ui::WindowHandle window() const { return window_; }

  WindowState window_state() const { return state_; }
  bool panel_shown() const { return panel_shown_; }
  bool uninstall_confirmed() const { return uninstall_confirmed_; }
  bool work_permit() const { return work_permit_; }
  bool idle_watcher_started() const { return idle_watcher_started_; }

  // One hand-off poll as timer 100 does it (busy and job checks included).
  void PollHandOff();

  // Login state (login_state.cpp).
  bool IsStillActive();
  void ShowMainWindow();
  void HideMainWindow();
  void ToggleMainWindow();
  // The Secure Folder's login and logout report here: timers 101 and 107 and
  // the idle watcher live exactly as long as a login.
  void OnLoggedIn();
  void OnLoggedOut();
  // A Secure Folder password change holds the hand-off poll and the
  // auto-logout check until it is done.
  void PauseForPasswordChange(bool pause);
  // Logs in when nobody is; true when a user is logged in afterwards.
  bool EnsureLoggedIn();

  // Disable and Enable (tray and settings panel), and the tooltip and monitor
  // that follow the switches (protection_state.cpp).
  void Disable();
  void Enable();
  void ApplyProtectionState();
  // Sets the tray's state and icon from the window state, the login and the
  // disabled mark.
  void UpdateTray();

  // Registration of the companions through the prefix's regsvr32.
  void RegisterContextMenu(bool enable);
  void RegisterBrowserHelper();
  // IWDL off: iwdlstate = 0, the address values deleted, timer 115 stopped.
  void ResetWebsiteCheck();

 private:
  ui::LResult WindowProc(uint32_t message, ui::WParam wparam, ui::LParam lparam);
  void OnOpening();
  void OnTimer(uintptr_t id);
  void OnCommand(uint32_t command);
  void OnShowRequest();
  void OnCancel();
  void HandOffTick();
  // Returns true when the tick ends after cmdline.
  bool HandleCommandLineValue(const std::string& value);
  // Ends the program as the "quit" word does, even under a pending question.
  void Quit();
  void AskUninstall();
  void SwitchOption(uint32_t command);
  void ShowWeeklyReport();
  void SetTimer(const struct PanelTimer& timer);
  void KillTimer(uintptr_t id);
  void PostCommand(uint32_t command);

  Application& app_;
  Features& features_;
  Tray& tray_;
  PanelView& view_;
  ui::WindowHandle window_ = 0;
  WindowState state_ = WindowState::kHidden;
  bool panel_shown_ = false;
  bool uninstall_confirmed_ = false;
  bool confirming_uninstall_ = false;
  bool work_permit_ = true;
  bool idle_watcher_started_ = false;
  bool opened_ = false;
};

}  // namespace kst::app
