#include "app/panel_view.h"

#include <cstdio>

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
  return "?";
}

void PrintLine(const std::string& line) {
  std::printf("Kestrel %s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

void ConsolePanelView::ShowPanel(bool visible) {
  PrintLine(visible ? "panel shown" : "panel hidden");
}

void ConsolePanelView::ShowPage(int index) { PrintLine("panel page " + std::to_string(index)); }

void ConsolePanelView::ShowSwitch(OptionSwitch which, bool on) {
  PrintLine(std::string(SwitchName(which)) + (on ? " on" : " off"));
}

void ConsolePanelView::Report(const std::string& text) { PrintLine(text); }

}  // namespace kst::app
