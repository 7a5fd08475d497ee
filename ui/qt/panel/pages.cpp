/*
 * Builds the panel's page widgets on top of SkinSurface and keeps their labels and button
 * visibility in step with a PanelState. Each page loads its background by picture name and places
 * its texts through text::Place. On Refresh it shows or hides the skin's command buttons by id,
 * and MakePage picks the page class by index. The options page swaps button sets per tab, and the
 * settings panel shows one switch's button per mode. PanelState::FromSettings seeds the switches
 * from the saved settings.
 */
#include "ui/qt/panel/pages.h"

#include <set>

#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "ui/qt/art/skin_geometry.h"
#include "ui/qt/controls/animated_picture.h"
#include "ui/qt/controls/link_label.h"
#include "ui/qt/panel/texts.h"
#include "ui/qt/skin_pictures.h"

namespace kst::ui::qt {
namespace {

namespace g = art::geometry;
using text::Style;

// The on and off commands of each switch, in OptionSwitch order: the "on"
// button shows while the feature is on and turns it off.
struct SwitchCommands {
  uint32_t on_button;
  uint32_t off_button;
};
// Entry i pairs with state.switches[i]; the status page's rows and the settings panel's switch
// modes both look up their buttons here.
constexpr SwitchCommands kSwitchCommands[5] = {
    {32806, 32810}, {32807, 32811}, {32808, 32812}, {32809, 32813}, {32825, 32824}};

// Only a stored value of exactly 1 counts as on; a missing setting or any other number reads as
// off.
bool IntSetting(const char* name) {
  int32_t value = 0;
  return core::GetIntSetting(core::kSettingsSection, name, &value) && value == 1;
}

// A missing setting gives 0, and a stored 0xFFFFFF is also shown as 0; any other value passes
// through unchanged.
int32_t IntSettingValue(const char* name) {
  int32_t value = 0;
  core::GetIntSetting(core::kSettingsSection, name, &value);
  return value == 0xFFFFFF ? 0 : value;
}

// --- Status ---------------------------------------------------------------------------

class StatusPage final : public Page {
 public:
  StatusPage(SkinPictures& pictures, CommandHandler on_command, QWidget* parent)
      : Page(SkinPanel::kStatus, pictures, std::move(on_command), parent) {
    LoadBackground("bg_status");
    title_->setText(text::Load(text::kStatusTitle));
    pulse_ = new AnimatedPicture(this);
    pulse_->move(g::kPulse.topLeft());
    const QString pulse_file = pictures_.Animation("time");
    // An animation is hidden when its file name is empty or fails to load, which leaves the
    // background picture in its place.
    if (pulse_file.isEmpty() || !pulse_->Load(pulse_file)) pulse_->hide();
    line_ = new AnimatedPicture(this);
    line_->move(g::kScanLine.topLeft());
    const QString line_file = pictures_.Animation("timebak");
    if (line_file.isEmpty() || !line_->Load(line_file)) line_->hide();
    // The heading and detail are two stacked lines inside kSummaryText: the heading takes the top
    // 20 pixels and the detail the 18 below it.
    summary_ = text::Place(this, QRect(g::kSummaryText.left(), g::kSummaryText.top(),
                                       g::kSummaryText.width(), 20),
                           "", Style::kHeading);
    detail_ = text::Place(this, QRect(g::kSummaryText.left(), g::kSummaryText.top() + 20,
                                      g::kSummaryText.width(), 18),
                          "", Style::kMuted);
    for (int i = 0; i < g::kRows; ++i) {
      const int top = g::kRowTop + i * g::kRowHeight;
      // The name column runs from kRowNameX to 8 pixels short of the state column, so a long name
      // cannot overlap the on or off text.
      QLabel* name = text::Place(this, QRect(g::kRowNameX, top, g::kRowStateX - g::kRowNameX - 8, g::kRowHeight),
                  text::Load(text::kSwitchNames + i), Style::kBody);
      name->setWordWrap(false);
      name->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
      states_[i] = text::Place(this, QRect(g::kRowStateX, top, 50, g::kRowHeight), "", Style::kOn);
      states_[i]->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    }
  }

  // Each row shows exactly one of its two buttons, the on button while the switch is on. The
  // summary ranks a disabled session first, then all switches on, then the partly-on texts. For
  // example, with switch 2 off, 32812 shows and 32808 hides, and the summary falls to the partly
  // texts unless the session is disabled.
  void Refresh(const PanelState& state) override {
    bool all_on = true;
    for (int i = 0; i < g::kRows; ++i) {
      const bool on = state.switches[i];
      all_on = all_on && on;
      SetVisible(kSwitchCommands[i].on_button, on);
      SetVisible(kSwitchCommands[i].off_button, !on);
      states_[i]->setText(text::Load(on ? text::kOn : text::kOff));
      text::Restyle(states_[i], on ? Style::kOn : Style::kOff);
    }
    if (state.disabled) {
      summary_->setText(text::Load(text::kDisabled));
      detail_->setText(text::Load(text::kDisabledDetail));
    } else if (all_on) {
      summary_->setText(text::Load(text::kProtected));
      detail_->setText(text::Load(text::kProtectedDetail));
    } else {
      summary_->setText(text::Load(text::kPartly));
      detail_->setText(text::Load(text::kPartlyDetail));
    }
  }

  // The panel window calls this as the page or the window appears and disappears, so the
  // animations run only while visible. Hidden animations receive these calls too.
  void Shown(bool shown) override {
    for (AnimatedPicture* animation : {pulse_, line_}) {
      if (shown) animation->Draw();
      else animation->Stop();
    }
  }

 private:
  AnimatedPicture* pulse_;
  AnimatedPicture* line_;
  QLabel* summary_;
  QLabel* detail_;
  std::array<QLabel*, g::kRows> states_{};
};

// --- Scan, cleaning, tools ---------------------------------------------------------------

class TilePage final : public Page {
 public:
  // One class serves the scan, cleaning and tools pages, which differ only in the background name,
  // title text id and note text id passed in from MakePage.
  TilePage(SkinPanel panel, const char* background, uint32_t title, uint32_t note,
           SkinPictures& pictures, CommandHandler on_command, QWidget* parent)
      : Page(panel, pictures, std::move(on_command), parent) {
    LoadBackground(background);
    title_->setText(text::Load(title));
    text::Place(this, g::kNote, text::Load(note), Style::kMuted);
  }
};

// --- Secure Folder ----------------------------------------------------------------------

class SecureFolderPage final : public Page {
 public:
  SecureFolderPage(SkinPictures& pictures, CommandHandler on_command, QWidget* parent)
      : Page(SkinPanel::kSecureFolder, pictures, std::move(on_command), parent) {
    // No background is loaded here. Refresh loads it because it depends on the login, and the
    // panel window refreshes each page right after creating it.
    title_->setText(text::Load(32782));
    heading_ = text::Place(this, QRect(g::kFolderText.left(), g::kFolderText.top(),
                                       g::kFolderText.width(), 22),
                           "", Style::kHeading);
    detail_ = text::Place(this, g::kFolderText.adjusted(0, 26, 0, 0), "", Style::kMuted);
    QLabel* check = text::Place(this, g::kFolderCheckLabel, text::Load(text::kHideLauncher), Style::kBody);
    check->setWordWrap(false);
    check->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  }

  void Refresh(const PanelState& state) override {
    // shown_login_ starts at -1, a value no bool converts to, so the first Refresh always loads a
    // background. Later calls reload it only when the login changes.
    if (shown_login_ != static_cast<int>(state.logged_in)) {
      shown_login_ = state.logged_in;
      LoadBackground(state.logged_in ? "bg_sfolder_in" : "bg_sfolder_off");
    }
    heading_->setText(text::Load(state.logged_in ? text::kFolderOpen : text::kFolderLocked));
    detail_->setText(text::Load(state.logged_in ? text::kFolderOpenDetail : text::kFolderLockedDetail));
    // Logged out shows 32782, while logged in shows 32814 and 32790 instead. 1030 and 1031 are the
    // pair the panel window calls kLogoutHideOn and kLogoutHideOff, and exactly one of them is
    // visible at a time.
    SetVisible(32782, !state.logged_in);
    SetVisible(32814, state.logged_in);
    SetVisible(32790, state.logged_in);
    SetVisible(1030, !state.hide_launcher);
    SetVisible(1031, state.hide_launcher);
  }

 private:
  QLabel* heading_;
  QLabel* detail_;
  int shown_login_ = -1;
};

// --- Information --------------------------------------------------------------------------

class InfoPage final : public Page {
 public:
  InfoPage(SkinPictures& pictures, CommandHandler on_command, QWidget* parent)
      : Page(SkinPanel::kInfo, pictures, std::move(on_command), parent) {
    LoadBackground("bg_info");
    title_->setText(text::Load(32795));
    const QRect box = g::kInfoText;
    text::Place(this, QRect(box.left(), box.top(), box.width(), 22),
                text::Load(57813) + "  " + text::Load(text::kVersion), Style::kHeading);
    // Each "%d" in the loaded text becomes the setting's number; a missing setting or 0xFFFFFF
    // shows 0.
    text::Place(this, QRect(box.left(), box.top() + 26, box.width(), 18),
                text::Load(text::kThreatVersion).replace("%d", QString::number(IntSettingValue(core::setting::kHackVer))),
                Style::kMuted);
    text::Place(this, QRect(box.left(), box.top() + 44, box.width(), 18),
                text::Load(text::kWebVersion).replace("%d", QString::number(IntSettingValue(core::setting::kWebVer))),
                Style::kMuted);
    text::Place(this, QRect(24, 132, 362, 40), text::Load(text::kAboutText), Style::kBody);
    auto* link = new LinkLabel(text::Load(text::kOpenInstallFolder), core::InstallPath(""), this);
    link->setGeometry(QRect(24, 192, 362, 22));
  }
};

}  // namespace

// logged_in and disabled keep their false defaults here; the switchboard supplies them later
// through ShowSessionState.
PanelState PanelState::FromSettings() {
  PanelState state;
  state.Switch(OptionSwitch::kActiveProtect) = IntSetting(core::setting::kAutoProc);
  state.Switch(OptionSwitch::kPepg) = IntSetting(core::setting::kPps);
  state.Switch(OptionSwitch::kScanSchedule) = IntSetting(core::setting::kStScan);
  state.Switch(OptionSwitch::kStartupCleaning) = IntSetting(core::setting::kStClean);
  state.Switch(OptionSwitch::kIwdl) = IntSetting(core::setting::kCkrl);
  state.hide_launcher = IntSetting(core::setting::kLogoutHide);
  return state;
}

Page::Page(SkinPanel panel, SkinPictures& pictures, CommandHandler on_command, QWidget* parent)
    : SkinSurface(panel, pictures, std::move(on_command), parent) {
  // Every page shares kPage's size, and its owner moves it to kPage's top-left.
  setFixedSize(g::kPage.size());
  title_ = text::Place(this, g::kTitle, "", Style::kTitle);
  // Lowered beneath the page's other children, so buttons and pictures on the surface draw over
  // the title.
  title_->lower();
}

std::unique_ptr<Page> MakePage(int index, SkinPictures& pictures,
                               SkinSurface::CommandHandler on_command, QWidget* parent) {
  // Out-of-range indexes give nullptr; ShowPage checks the range before asking.
  switch (index) {
    case kStatusPage:
      return std::make_unique<StatusPage>(pictures, std::move(on_command), parent);
    case kScanPage:
      return std::make_unique<TilePage>(SkinPanel::kScan, "bg_scan", 1101, text::kScanNote,
                                        pictures, std::move(on_command), parent);
    case kCleanPage:
      return std::make_unique<TilePage>(SkinPanel::kClean, "bg_clean", 1102, text::kCleanNote,
                                        pictures, std::move(on_command), parent);
    case kToolsPage:
      return std::make_unique<TilePage>(SkinPanel::kTools, "bg_doctools", 1103, text::kToolsNote,
                                        pictures, std::move(on_command), parent);
    case kSecureFolderPage:
      return std::make_unique<SecureFolderPage>(pictures, std::move(on_command), parent);
    case kInfoPage:
      return std::make_unique<InfoPage>(pictures, std::move(on_command), parent);
    default:
      return nullptr;
  }
}

// --- Options --------------------------------------------------------------------------------

namespace {

// The tab buttons are 1410 to 1413. Tab n's button is kFirstTab + n, and its commands are
// kLayerCommands[n].
constexpr uint32_t kFirstTab = 1410;
// What each tab offers.
const std::set<uint32_t> kLayerCommands[4] = {
    {32799, 32800, 32826},
    {32801, 32773},
    {32802, 32780, 32781},
    {32798, 32821},
};

}  // namespace

OptionsPage::OptionsPage(SkinPictures& pictures, CommandHandler on_command, QWidget* parent)
    : Page(SkinPanel::kOptions, pictures, std::move(on_command), parent) {
  LoadBackground("bg_options");
  title_->setText(text::Load(text::kOptionsTitle));
  description_ = text::Place(this, g::kOptionsText, "", Style::kMuted);
  ShowLayer(0);
}

void OptionsPage::ShowLayer(int layer) {
  layer_ = layer;
  // The four tab buttons are in the set for every layer. For example, layer 2 passes 1410–1413
  // plus 32802, 32780 and 32781 to ShowOnly and marks 1412 as selected.
  std::set<uint32_t> visible = {kFirstTab, kFirstTab + 1, kFirstTab + 2, kFirstTab + 3};
  if (layer >= 0 && layer < 4) {
    visible.insert(kLayerCommands[layer].begin(), kLayerCommands[layer].end());
    description_->setText(text::Load(text::kOptionsLayers + static_cast<uint32_t>(layer)));
  } else {
    description_->clear();
  }
  ShowOnly(visible);
  SetSelected(kFirstTab + static_cast<uint32_t>(layer));
}

// --- Settings panel ----------------------------------------------------------------------

namespace {

// The switch each mode shows (-1: none), and its picture.
int SwitchOfMode(int mode) {
  // Modes 0 to 3 show the switch with the same index, and mode 6 shows kIwdl. Modes 4 and 5, and
  // any other mode, show no switch and take the auto-update title.
  switch (mode) {
    case 0:
    case 1:
    case 2:
    case 3:
      return mode;
    case 6:
      return static_cast<int>(OptionSwitch::kIwdl);
    default:
      return -1;
  }
}

std::string BackgroundOfMode(int mode) {
  // Other modes map to "msg_0" plus mode + 1, so mode 2 gives "msg_03" and mode 5 gives "msg_06".
  if (mode == 6) return "msg_16";
  return "msg_0" + std::to_string(mode + 1);
}

}  // namespace

SettingsPanel::SettingsPanel(SkinPictures& pictures, CommandHandler on_command, QWidget* parent)
    : Page(SkinPanel::kSettings, pictures, std::move(on_command), parent) {
  description_ = text::Place(this, g::kSettingsText, "", Style::kBody);
  state_line_ = text::Place(this, g::kSettingsState, "", Style::kHeading);
}

void SettingsPanel::SetMode(int mode, const PanelState& state) {
  mode_ = mode;
  LoadBackground(BackgroundOfMode(mode));
  const int which = SwitchOfMode(mode);
  title_->setText(which >= 0 ? text::Load(text::kSwitchNames + static_cast<uint32_t>(which))
                             : text::Load(text::kAutoUpdate));
  // The description text id is kSettingsTexts offset by the mode number itself, so the text ids
  // follow the mode numbers, gaps included.
  description_->setText(text::Load(text::kSettingsTexts + static_cast<uint32_t>(mode)));
  Refresh(state);
}

void SettingsPanel::Refresh(const PanelState& state) {
  // The back button is always in the set. For mode 1 the set is {1, 32807} while that switch is on
  // and {1, 32811} while it is off. Modes 2 and 5 add their own extra buttons, and a disabled
  // session adds 32792 in any mode.
  std::set<uint32_t> visible = {kBackCommand};
  const int which = SwitchOfMode(mode_);
  if (which >= 0) {
    const bool on = state.switches[static_cast<size_t>(which)];
    visible.insert(on ? kSwitchCommands[which].on_button : kSwitchCommands[which].off_button);
    state_line_->setText(text::Load(on ? text::kOn : text::kOff));
    text::Restyle(state_line_, on ? Style::kOn : Style::kOff);
  } else {
    // Modes without a switch leave the state line empty.
    state_line_->clear();
  }
  if (mode_ == 2) visible.insert(32773);
  if (mode_ == 5) visible.insert({32821, 32798});
  if (state.disabled) visible.insert(32792);
  ShowOnly(visible);
}

}  // namespace kst::ui::qt
