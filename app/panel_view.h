// What the front end shows of the main panel: its visibility, the page, and
// the option switches. The skinned rendering lives in the front end; the
// headless view prints each change as one line.
#pragma once

#include <string>

namespace kst::app {

enum class OptionSwitch { kActiveProtect, kPepg, kScanSchedule, kStartupCleaning, kIwdl };

class PanelView {
 public:
  virtual ~PanelView() = default;
  virtual void ShowPanel(bool visible) = 0;
  virtual void ShowPage(int index) = 0;
  // The status page swaps its on/off button for a switch.
  virtual void ShowSwitch(OptionSwitch which, bool on) = 0;
  // A line of state for people (start-up done, about to exit ...).
  virtual void Report(const std::string& text) = 0;
};

// Prints to stdout.
class ConsolePanelView final : public PanelView {
 public:
  void ShowPanel(bool visible) override;
  void ShowPage(int index) override;
  void ShowSwitch(OptionSwitch which, bool on) override;
  void Report(const std::string& text) override;
};

// Shows nothing.
class NullPanelView final : public PanelView {
 public:
  void ShowPanel(bool) override {}
  void ShowPage(int) override {}
  void ShowSwitch(OptionSwitch, bool) override {}
  void Report(const std::string&) override {}
};

}  // namespace kst::app
