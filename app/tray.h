// The notification-area icon as a model: its state, picture, tooltip and the
// menu each state offers. A front end draws it through ui::TrayView;
// headless runs print it when it changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/event_loop.h"
#include "ui/tray_view.h"

namespace kst::app {

using ui::BalloonIcon;
using ui::TrayIconData;
using ui::TrayMenu;
using ui::TrayMenuItem;
using ui::TrayMenuState;
using ui::TrayView;
using ui::kCmdDisable, ui::kCmdEnable, ui::kCmdHideKestrel, ui::kCmdShowKestrel, ui::kCmdShowPanel;
using ui::kIconDisabled, ui::kIconDisabledXp, ui::kIconNormal, ui::kIconNormalXp;
using ui::kIconPanelVisible, ui::kIconPanelVisibleXp, ui::kIconWorking, ui::kIconWorkingXp;
using ui::kTrayCallbackMessage, ui::kTrayIconId, ui::kWmLButtonDblClk, ui::kWmRButtonUp;

// The submenu a state opens; empty name and items for kWorking.
TrayMenu TrayMenuFor(TrayMenuState state);

// Headless view: prints every change a person would see as one line on
// stdout, and notes every change of icon, tip or menu in the view's record
// (the scripted view's transcript).
class ConsoleTrayView final : public TrayView {
 public:
  bool AddIcon(const TrayIconData& data) override;
  void ModifyIcon(const TrayIconData& data) override;
  void RemoveIcon() override;
  uint32_t ShowMenu(const TrayMenu& menu, int default_item) override;
  void ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon) override;

 private:
  void Print(const char* what, const TrayIconData& data);
  void Record(std::string_view change, const TrayIconData& data);
  std::string last_;
  std::optional<TrayIconData> recorded_;
};

// A display's icon that also prints each change, as the headless view does.
class EchoTrayView final : public TrayView {
 public:
  explicit EchoTrayView(TrayView& display) : display_(display) {}
  bool AddIcon(const TrayIconData& data) override;
  void ModifyIcon(const TrayIconData& data) override;
  void RemoveIcon() override;
  uint32_t ShowMenu(const TrayMenu& menu, int default_item) override {
    return display_.ShowMenu(menu, default_item);
  }
  void ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon) override;

 private:
  TrayView& display_;
  ConsoleTrayView console_;
};

// The icon itself (CSystemTray). Lives on the loop thread.
class Tray {
 public:
  explicit Tray(TrayView* view) : view_(view) {}

  // Adds the icon; when the shell refuses, waits 3 seconds and tries exactly
  // once more, then logs "Can't add icon on shell" and runs without it.
  bool Create(ui::WindowHandle owner, const std::string& tooltip, int icon);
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
  // A balloon notification beside the icon (none while there is no icon).
  void ShowBalloon(const std::string& title, const std::string& text,
                   BalloonIcon icon = BalloonIcon::kInfo);
  // Callback message 0x2B87 with the mouse event in lParam. Returns the menu
  // command chosen (0 for none); a double-click posts the show request to
  // `panel` and returns 0.
  uint32_t OnMouse(uint32_t event, bool panel_visible, bool disabled, ui::WindowHandle panel);

  const TrayIconData& data() const { return data_; }

 private:
  void Update();

  TrayView* view_;
  ui::WindowHandle owner_ = 0;
  bool enabled_ = false;
  TrayIconData data_;
};

// The icon resource for a situation on the running system.
int TrayIconFor(TrayMenuState state, bool disabled);

}  // namespace kst::app
