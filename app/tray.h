// The notification-area icon as a model: its state, picture, tooltip and the
// menu each state offers. A front end draws it through TrayView; headless
// runs print it when it changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/event_loop.h"

namespace kst::app {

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

// The submenu a state opens; empty name and items for kWorking.
TrayMenu TrayMenuFor(TrayMenuState state);

// What the front end shows.
struct TrayIconData {
  int icon = kIconNormal;
  std::string tooltip;  // at most 63 characters, as the shell keeps
  TrayMenuState state = TrayMenuState::kLoggedOut;
  int default_item = -1;  // menu item made default, by position; -1: none
};

class TrayView {
 public:
  virtual ~TrayView() = default;
  // Shell_NotifyIcon NIM_ADD / NIM_MODIFY / NIM_DELETE. Add may be refused.
  virtual bool AddIcon(const TrayIconData& data) = 0;
  virtual void ModifyIcon(const TrayIconData& data) = 0;
  virtual void RemoveIcon() = 0;
  // Shows a menu at the cursor; returns the chosen command, 0 for none.
  virtual uint32_t ShowMenu(const TrayMenu& menu, int default_item) = 0;
};

// Headless view: prints every change as one line on stdout.
class ConsoleTrayView final : public TrayView {
 public:
  bool AddIcon(const TrayIconData& data) override;
  void ModifyIcon(const TrayIconData& data) override;
  void RemoveIcon() override;
  uint32_t ShowMenu(const TrayMenu& menu, int default_item) override;

 private:
  void Print(const char* what, const TrayIconData& data);
  std::string last_;
};

// The icon itself (CSystemTray). Lives on the loop thread.
class Tray {
 public:
  explicit Tray(TrayView* view) : view_(view) {}

  // Adds the icon; when the shell refuses, waits 3 seconds and tries exactly
  // once more, then logs "Can't add icon on shell" and runs without it.
  bool Create(WindowHandle owner, const std::string& tooltip, int icon);
  void Remove();
  bool enabled() const { return enabled_; }

  void SetIcon(int icon);
  void SetTooltipText(const std::string& text);
  void SetMenuDefaultItem(int position);
  // The state setters: each picks the icon of its state.
  void SetWorking();
  void SetPanelVisible();
  // Panel hidden: the normal or the disabled icon; the menu state follows
  // the login (0 logged out, 2 logged in) or 3 when disabled.
  void SetNormal(bool disabled, bool logged_in);

  // The "TaskbarCreated" broadcast: the icon is deleted and added again with
  // the same data.
  void OnTaskbarCreated();
  // Callback message 0x2B87 with the mouse event in lParam. Returns the menu
  // command chosen (0 for none); a double-click posts the show request to
  // `panel` and returns 0.
  uint32_t OnMouse(uint32_t event, bool panel_visible, bool disabled, WindowHandle panel);

  const TrayIconData& data() const { return data_; }

 private:
  void Update();

  TrayView* view_;
  WindowHandle owner_ = 0;
  bool enabled_ = false;
  TrayIconData data_;
};

// The icon resource for a situation on the running system.
int TrayIconFor(TrayMenuState state, bool disabled);

}  // namespace kst::app
