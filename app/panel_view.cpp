/*
 * Prints the panel's changes to stdout as "Kestrel ..." lines. ConsolePanelView turns pages and
 * switches into readable names. EchoPanelView passes each call to the display's view first and
 * then to a ConsolePanelView of its own, so the same lines are printed with or without a display.
 */
#include "app/panel_view.h"

#include <cstdio>
#include <iterator>

namespace kst::app {
namespace {

const char* SwitchName(OptionSwitch which) {
  switch (which) {
    case OptionSwitch::kActiveProtect:
      return "Active Protect";
    case OptionSwitch::kPepg:
      return "Password Entry Protection";
    case OptionSwitch::kScanSchedule:
      return "System Scan schedule";
    case OptionSwitch::kStartupCleaning:
      return "Computer Cleaning at start-up";
    case OptionSwitch::kIwdl:
      return "Insecure Website Detection";
  }
  // A value outside the listed switches falls through to "?".
  return "?";
}

// The pages in the order of their index.
const char* PageName(int index) {
  static constexpr const char* kNames[] = {"Status", "System Scan",   "Computer Cleaning",
                                           "Tools",  "Secure Folder", "Information"};
  // Index 4 gives "Secure Folder"; -1 or 6 gives "?".
  return index >= 0 && index < static_cast<int>(std::size(kNames)) ? kNames[index] : "?";
}

void PrintLine(const std::string& line) {
  std::printf("Kestrel %s\n", line.c_str());
  // Flushed on each line, so a reader on a pipe sees each change at once.
  std::fflush(stdout);
}

}  // namespace

void ConsolePanelView::ShowPanel(bool visible) {
  PrintLine(visible ? "panel shown" : "panel hidden");
}

void ConsolePanelView::ShowPage(int index) {
  PrintLine(std::string("panel page: ") + PageName(index));
}

void ConsolePanelView::ShowSwitch(OptionSwitch which, bool on) {
  PrintLine(std::string(SwitchName(which)) + (on ? " on" : " off"));
}

void ConsolePanelView::Report(const std::string& text) { PrintLine(text); }

void EchoPanelView::ShowPanel(bool visible) {
  // The display is updated first, then the line is printed.
  display_.ShowPanel(visible);
  console_.ShowPanel(visible);
}

void EchoPanelView::ShowPage(int index) {
  display_.ShowPage(index);
  console_.ShowPage(index);
}

void EchoPanelView::ShowSwitch(OptionSwitch which, bool on) {
  display_.ShowSwitch(which, on);
  console_.ShowSwitch(which, on);
}

void EchoPanelView::Report(const std::string& text) {
  display_.Report(text);
  console_.Report(text);
}

}  // namespace kst::app
