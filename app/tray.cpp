/*
 * Maps each tray menu state to the submenu and icon it shows, and keeps the icon model that pushes
 * changes through a TrayView. Tray holds the tooltip, icon, state and default item in data_, and
 * every setter ends in Update, which reaches the view only while enabled_ says an add succeeded.
 * ConsoleTrayView prints each visible change once and records icon, tip and menu changes in the
 * current ui view. EchoTrayView forwards to a display view and mirrors to a console view. Mouse
 * events pick a menu from the state after it is refreshed against panel visibility and the
 * disabled mark.
 */
#include "app/tray.h"

#include <cstdio>

#include "app/panel_messages.h"
#include "core/log.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/menu.h"
#include "ui/view.h"

namespace kst::app {
namespace {

// Tooltips are cut to 63 characters on every set, so a longer text never reaches the view.
constexpr size_t kMaxTip = 63;
// The pause before the single retry in Create.
constexpr uint32_t kRetryDelayMs = 3'000;

// True only for NT platform version 5.1, which selects the alternate icon set.
bool IsXp() {
  const platform::OsVersion& os = platform::Machine().os;
  return os.platform_id == platform::kPlatformNt && os.major == 5 && os.minor == 1;
}

// Label for the printed line; "?" is reached only for a value outside the enum.
const char* StateName(TrayMenuState state) {
  switch (state) {
    case TrayMenuState::kWorking:
      return "working";
    case TrayMenuState::kLoggedOut:
      return "logged out";
    case TrayMenuState::kPanelVisible:
      return "panel visible";
    case TrayMenuState::kPanelHidden:
      return "panel hidden";
    case TrayMenuState::kDisabled:
      return "disabled";
  }
  return "?";
}

}  // namespace

// Items with command 0 and empty text are separators. kWorking gives an empty menu, and OnMouse
// returns before showing any menu in that state. The hidden panel's "&Logout Kestrel" sends
// kCmdHideKestrel, the same command as the visible panel's hide item.
TrayMenu TrayMenuFor(TrayMenuState state) {
  switch (state) {
    case TrayMenuState::kWorking:
      return {};
    case TrayMenuState::kLoggedOut:
      return {"login", {{"&Show Kestrel", kCmdShowKestrel}}};
    case TrayMenuState::kPanelVisible:
      return {"File", {{"&Hide Kestrel", kCmdHideKestrel}}};
    case TrayMenuState::kPanelHidden:
      return {"File2",
              {{"&Show Kestrel Panel", kCmdShowPanel},
               {"", 0},
               {"&Logout Kestrel", kCmdHideKestrel},
               {"", 0},
               {"&Disable Kestrel", kCmdDisable}}};
    case TrayMenuState::kDisabled:
      return {"file3", {{"Enable Kestrel", kCmdEnable}}};
  }
  return {};
}

// Working and panel-visible icons ignore `disabled`; every other state picks by the flag alone.
// For example, kLoggedOut with disabled false gives the normal icon, and kDisabled with disabled
// true gives the disabled icon.
int TrayIconFor(TrayMenuState state, bool disabled) {
  const bool xp = IsXp();
  switch (state) {
    case TrayMenuState::kWorking:
      return xp ? kIconWorkingXp : kIconWorking;
    case TrayMenuState::kPanelVisible:
      return xp ? kIconPanelVisibleXp : kIconPanelVisible;
    default:
      break;
  }
  if (disabled) return xp ? kIconDisabledXp : kIconDisabled;
  return xp ? kIconNormalXp : kIconNormal;
}

// --- ConsoleTrayView ---------------------------------------------------------------

void ConsoleTrayView::Print(const char* what, const TrayIconData& data) {
  // What a person sees: the tip, the state and the menu's items as shown.
  // The icon follows the state, so a change of icon alone is no new line.
  std::string state = "\"" + data.tooltip + "\", " + StateName(data.state);
  const TrayMenu menu = TrayMenuFor(data.state);
  std::string items;
  for (const TrayMenuItem& item : menu.items) {
    // Separators carry command 0 and are left out of the printed menu.
    if (item.command == 0) continue;
    items += (items.empty() ? "; menu: " : ", ") + platform::ShownMenuText(item.text);
  }
  state += items;
  // An identical text prints nothing, so a change of icon alone makes no line.
  if (state == last_) return;
  last_ = state;
  const std::string line = std::string("Kestrel tray ") + what + ": " + state;
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void ConsoleTrayView::Record(std::string_view change, const TrayIconData& data) {
  // Only a modify with unchanged data is skipped; an add is recorded even when its data repeats.
  if (change == "modify" && recorded_ == data) return;
  recorded_ = data;
  ui::CurrentView().TrayChanged(change, data, TrayMenuFor(data.state));
}

bool ConsoleTrayView::AddIcon(const TrayIconData& data) {
  // Clearing the last text makes a re-added icon print even when it matches what was shown before
  // removal.
  last_.clear();
  Print("shown", data);
  Record("add", data);
  return true;
}

void ConsoleTrayView::ModifyIcon(const TrayIconData& data) {
  Print("changed", data);
  Record("modify", data);
}

void ConsoleTrayView::RemoveIcon() {
  last_.clear();
  // Reset so the first modify after a removal is always recorded.
  recorded_.reset();
  ui::CurrentView().TrayChanged("remove", {}, {});
  std::printf("Kestrel tray removed\n");
  std::fflush(stdout);
}

// The headless menu never selects anything; 0 means no command.
uint32_t ConsoleTrayView::ShowMenu(const TrayMenu& menu, int default_item) { return 0; }

void ConsoleTrayView::ShowBalloon(const std::string& title, const std::string& text,
                                  BalloonIcon icon) {
  std::printf("Kestrel tray balloon: %s: %s\n", title.c_str(), text.c_str());
  std::fflush(stdout);
}

// Both views get the add, but only the display's result counts.
bool EchoTrayView::AddIcon(const TrayIconData& data) {
  console_.AddIcon(data);
  return display_.AddIcon(data);
}

void EchoTrayView::ModifyIcon(const TrayIconData& data) {
  display_.ModifyIcon(data);
  console_.ModifyIcon(data);
}

void EchoTrayView::RemoveIcon() {
  display_.RemoveIcon();
  console_.RemoveIcon();
}

void EchoTrayView::ShowBalloon(const std::string& title, const std::string& text,
                               BalloonIcon icon) {
  display_.ShowBalloon(title, text, icon);
  console_.ShowBalloon(title, text, icon);
}

// --- Tray ---------------------------------------------------------------------------

bool Tray::Create(ui::WindowHandle owner, const std::string& tooltip, int icon) {
  owner_ = owner;
  // The tooltip and icon are stored even when there is no view, so a later add shows them.
  data_.tooltip = tooltip.substr(0, kMaxTip);
  data_.icon = icon;
  if (!view_) return false;
  enabled_ = view_->AddIcon(data_);
  if (!enabled_) {
    // Blocks the calling thread for the whole delay.
    platform::CurrentClock().SleepMs(kRetryDelayMs);
    enabled_ = view_->AddIcon(data_);
  }
  if (!enabled_) core::LogLine("Can't add icon on shell");
  return enabled_;
}

void Tray::Remove() {
  if (enabled_ && view_) view_->RemoveIcon();
  // Cleared even without a view, so changes stop reaching the view until Create or
  // OnTaskbarCreated adds the icon again.
  enabled_ = false;
}

void Tray::Update() {
  // While the icon is absent, changes land only in data_ and appear at the next add.
  if (enabled_ && view_) view_->ModifyIcon(data_);
}

void Tray::SetIcon(int icon) {
  data_.icon = icon;
  Update();
}

void Tray::SetTooltipText(const std::string& text) {
  data_.tooltip = text.substr(0, kMaxTip);
  Update();
}

// Only stored; it reaches the view at the next ShowMenu call.
void Tray::SetMenuDefaultItem(int position) { data_.default_item = position; }

void Tray::SetWorking() {
  data_.state = TrayMenuState::kWorking;
  SetIcon(TrayIconFor(data_.state, false));
}

void Tray::SetPanelVisible() {
  data_.state = TrayMenuState::kPanelVisible;
  SetIcon(TrayIconFor(data_.state, false));
}

void Tray::SetNormal(bool disabled, bool logged_in) {
  // The disabled mark outranks the login.
  data_.state = disabled    ? TrayMenuState::kDisabled
                : logged_in ? TrayMenuState::kPanelHidden
                            : TrayMenuState::kLoggedOut;
  SetIcon(TrayIconFor(data_.state, disabled));
}

void Tray::OnTaskbarCreated() {
  if (!view_) return;
  // The old entry is removed only when an add had succeeded; the re-add's result decides enabled_.
  if (enabled_) view_->RemoveIcon();
  enabled_ = view_->AddIcon(data_);
}

void Tray::ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon) {
  if (enabled_ && view_) view_->ShowBalloon(title, text, icon);
}

uint32_t Tray::OnMouse(uint32_t event, bool panel_visible, bool disabled, ui::WindowHandle panel) {
  if (event == kWmLButtonDblClk) {
    ui::CurrentEventLoop().PostMessage(panel, ui::kMsgShowRequest, 0, 0);
    return 0;
  }
  if (event != kWmRButtonUp) return 0;
  // Only the two panel states follow visibility; for example, kPanelHidden with panel_visible true
  // becomes kPanelVisible and offers the hide item. Logged-out and working states are kept.
  if (data_.state == TrayMenuState::kPanelVisible || data_.state == TrayMenuState::kPanelHidden)
    data_.state = panel_visible ? TrayMenuState::kPanelVisible : TrayMenuState::kPanelHidden;
  // Disabled overrides every state, working included.
  if (disabled) data_.state = TrayMenuState::kDisabled;
  // No menu in the working state or without a view.
  if (data_.state == TrayMenuState::kWorking || !view_) return 0;
  const uint32_t command = view_->ShowMenu(TrayMenuFor(data_.state), data_.default_item);
  // A null message lets the menu close properly once the panel has focus.
  ui::CurrentEventLoop().PostMessage(panel, 0, 0, 0);
  // The caller runs the chosen command.
  return command;
}

}  // namespace kst::app
