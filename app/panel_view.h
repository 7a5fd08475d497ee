// The headless panel views; the interface is the UI port's (ui/panel_view.h)
// and the skinned rendering lives in the front end.
#pragma once

#include <string>

#include "ui/panel_view.h"

namespace kst::app {

using ui::OptionSwitch;
using ui::PanelView;

// Prints to stdout.
class ConsolePanelView final : public PanelView {
 public:
  void ShowPanel(bool visible) override;
  void ShowPage(int index) override;
  void ShowSwitch(OptionSwitch which, bool on) override;
  void Report(const std::string& text) override;
};

// A display's panel that also prints each change, so the program says the
// same on stdout with and without a display.
class EchoPanelView final : public PanelView {
 public:
  explicit EchoPanelView(PanelView& display) : display_(display) {}
  void Open(ui::WindowHandle panel) override { display_.Open(panel); }
  void ShowPanel(bool visible) override;
  void ShowPage(int index) override;
  void ShowOptionsPage(int layer) override { display_.ShowOptionsPage(layer); }
  void ShowSwitch(OptionSwitch which, bool on) override;
  void ShowSessionState(bool logged_in, bool disabled) override {
    display_.ShowSessionState(logged_in, disabled);
  }
  void RunSettingsPanel(int mode) override { display_.RunSettingsPanel(mode); }
  void Report(const std::string& text) override;

 private:
  PanelView& display_;
  ConsolePanelView console_;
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
