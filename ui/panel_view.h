// What a front end shows of the main panel: its visibility, the page, the
// option switches, the settings panel and the session state. The program's
// switchboard drives it; the skinned rendering lives in the front end, and a
// headless program prints the changes instead.
#pragma once

#include <string>

#include "ui/event_loop.h"

namespace kst::ui {

enum class OptionSwitch { kActiveProtect, kPepg, kScanSchedule, kStartupCleaning, kIwdl };

class PanelView {
 public:
  virtual ~PanelView() = default;
  // The panel's window on the event loop: the front end posts every command
  // of its buttons there as WM_COMMAND, and registers the hot key for it.
  virtual void Open(WindowHandle panel) {}
  virtual void ShowPanel(bool visible) = 0;
  virtual void ShowPage(int index) = 0;
  // The options page with one of its tabs (0 to 5).
  virtual void ShowOptionsPage(int layer) {}
  // The status page swaps its on/off button for a switch.
  virtual void ShowSwitch(OptionSwitch which, bool on) = 0;
  // The Secure Folder page follows the login; Enable is offered while disabled.
  virtual void ShowSessionState(bool logged_in, bool disabled) {}
  // Shows the settings panel in `mode` and returns when the user closes it;
  // its buttons post their commands to the panel window meanwhile.
  virtual void RunSettingsPanel(int mode) {}
  // A line of state for people (start-up done, about to exit ...).
  virtual void Report(const std::string& text) = 0;
};

}  // namespace kst::ui
