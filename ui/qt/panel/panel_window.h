// The main panel on the display: a borderless window drawn from the skin,
// dragged by its background and kept on screen, with the navigation and
// header buttons, the six pages made on first use at (194, 74), the options
// page and the settings panel. It is the front end's PanelView: every
// command of its buttons is posted to the switchboard's window.
#pragma once

#include <QPoint>
#include <QWidget>
#include <array>
#include <memory>

#include "ui/panel_view.h"
#include "ui/qt/panel/panel_state.h"

class QLabel;

namespace kst::ui::qt {

class HotKey;
class ModalWait;
class OptionsPage;
class Page;
class QtView;
class SettingsPanel;
class SkinPictures;
class SkinSurface;

class PanelWindow final : public QWidget, public PanelView {
  Q_OBJECT

 public:
  // `view` learns that dialogs owned by the panel open over this window;
  // `on_open` hears the switchboard's window (the tray posts to it too).
  PanelWindow(SkinPictures& pictures, QtView& view, std::function<void(WindowHandle)> on_open);
  ~PanelWindow() override;

  // PanelView.
  void Open(WindowHandle panel) override;
  void ShowPanel(bool visible) override;
  void ShowPage(int index) override;
  void ShowOptionsPage(int layer) override;
  void ShowSwitch(OptionSwitch which, bool on) override;
  void ShowSessionState(bool logged_in, bool disabled) override;
  void RunSettingsPanel(int mode) override;
  void Report(const std::string& text) override {}

  // For tests and screenshots.
  SkinSurface* surface() const { return surface_; }
  Page* page(int index) const { return pages_[static_cast<size_t>(index)].get(); }
  OptionsPage* options() const { return options_.get(); }
  SettingsPanel* settings() const { return settings_.get(); }
  int current_page() const { return current_; }
  const PanelState& state() const { return state_; }
  // What a click of a skin button does: a command for the switchboard, or
  // the settings panel's own Back.
  void Command(uint32_t command);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void EnsureSurface();
  Page* EnsurePage(int index);
  void HideAllPanels();
  void CloseSettingsPanel();
  void RefreshAll();
  QPoint KeptOnScreen(QPoint top_left) const;

  SkinPictures& pictures_;
  QtView& view_;
  std::function<void(WindowHandle)> on_open_;
  WindowHandle switchboard_ = 0;
  PanelState state_;
  SkinSurface* surface_ = nullptr;
  std::array<std::unique_ptr<Page>, 6> pages_;
  std::unique_ptr<OptionsPage> options_;
  std::unique_ptr<SettingsPanel> settings_;
  ModalWait* settings_wait_ = nullptr;
  int current_ = -1;
  bool placed_ = false;
  bool dragging_ = false;
  QPoint drag_offset_;
  std::unique_ptr<HotKey> hot_key_;
};

}  // namespace kst::ui::qt
