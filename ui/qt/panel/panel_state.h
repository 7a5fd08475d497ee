// What the panel's pages show besides their pictures: the switches, the
// login, the disabled mark. The switchboard tells the front end; the pages
// read it when they are made and whenever it changes.
#pragma once

#include <array>

#include "ui/panel_view.h"

namespace kst::ui::qt {

struct PanelState {
  // Indexed by OptionSwitch.
  std::array<bool, 5> switches{};
  bool logged_in = false;
  bool disabled = false;
  // The Secure Folder launcher is removed while logged out.
  bool hide_launcher = false;

  bool& Switch(OptionSwitch which) { return switches[static_cast<size_t>(which)]; }
  bool Switch(OptionSwitch which) const { return switches[static_cast<size_t>(which)]; }
  // From the settings, as the program saved them.
  static PanelState FromSettings();
};

}  // namespace kst::ui::qt
