// The notification-area icon as a front end shows it: the menu states, the
// icon resources, the menus' commands, and the view interface that draws it.
// The icon's behaviour (app/tray.h) drives a TrayView.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kst::ui {

enum class TrayMenuState : int {
  kWorking = -1,  // no menu while hiding or logging out
  kLoggedOut = 0,
  kPanelVisible = 1,
  kPanelHidden = 2,
  kDisabled = 3,
};

// Icon resources: the second of each pair on Windows XP (NT 5.1).
inline constexpr int kIconWorking = 129, kIconWorkingXp = 32517;
inline constexpr int kIconPanelVisible = 159, kIconPanelVisibleXp = 32516;
inline constexpr int kIconNormal = 134, kIconNormalXp = 32515;
inline constexpr int kIconDisabled = 32520, kIconDisabledXp = 32521;

inline constexpr uint32_t kTrayIconId = 199;  // also the menu resource
inline constexpr uint32_t kTrayCallbackMessage = 0x2B87;
// Mouse events of the callback's lParam.
inline constexpr uint32_t kWmRButtonUp = 0x0205;
inline constexpr uint32_t kWmLButtonDblClk = 0x0203;

// Menu commands.
inline constexpr uint32_t kCmdShowKestrel = 32794;
inline constexpr uint32_t kCmdHideKestrel = 32783;  // also "&Logout Kestrel"
inline constexpr uint32_t kCmdShowPanel = 32786;
inline constexpr uint32_t kCmdDisable = 32791;
inline constexpr uint32_t kCmdEnable = 32787;

struct TrayMenuItem {
  std::string text;      // "" for a separator
  uint32_t command = 0;  // 0 for a separator
};

struct TrayMenu {
  std::string name;  // submenu name of resource 199: "login", "File", "File2", "file3"
  std::vector<TrayMenuItem> items;
};

// What the front end shows.
struct TrayIconData {
  int icon = kIconNormal;
  std::string tooltip;  // at most 63 characters, as the shell keeps
  TrayMenuState state = TrayMenuState::kLoggedOut;
  int default_item = -1;  // menu item made default, by position; -1: none

  bool operator==(const TrayIconData&) const = default;
};

// Balloon icons (NIIF_*).
enum class BalloonIcon { kNone = 0, kInfo = 1, kWarning = 2, kError = 3 };

class TrayView {
 public:
  virtual ~TrayView() = default;
  // Shell_NotifyIcon NIM_ADD / NIM_MODIFY / NIM_DELETE. Add may be refused.
  virtual bool AddIcon(const TrayIconData& data) = 0;
  virtual void ModifyIcon(const TrayIconData& data) = 0;
  virtual void RemoveIcon() = 0;
  // Shows a menu at the cursor; returns the chosen command, 0 for none.
  virtual uint32_t ShowMenu(const TrayMenu& menu, int default_item) = 0;
  // A balloon notification beside the icon.
  virtual void ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon) {}
};

}  // namespace kst::ui
