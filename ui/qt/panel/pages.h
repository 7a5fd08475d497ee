// The panel's pages (status, scan, cleaning, tools, Secure Folder,
// information), the options page and the settings panel: each a skin
// surface with the texts and the state its pictures leave out.
#pragma once

#include <QLabel>
#include <array>
#include <memory>

#include "ui/qt/panel/panel_state.h"
#include "ui/qt/panel/skin_surface.h"

namespace kst::ui::qt {

class AnimatedPicture;

// Page indexes of the switchboard, and the two panels beside them.
inline constexpr int kStatusPage = 0;
inline constexpr int kScanPage = 1;
inline constexpr int kCleanPage = 2;
inline constexpr int kToolsPage = 3;
inline constexpr int kSecureFolderPage = 4;
inline constexpr int kInfoPage = 5;
inline constexpr int kPageCount = 6;

class Page : public SkinSurface {
  Q_OBJECT

 public:
  Page(SkinPanel panel, SkinPictures& pictures, CommandHandler on_command, QWidget* parent);
  // Follows the state; pages that show none ignore it.
  virtual void Refresh(const PanelState& state) {}
  // Called when the page is shown and hidden (animations run only while shown).
  virtual void Shown(bool shown) {}

 protected:
  QLabel* title_ = nullptr;
};

// A page by index (kStatusPage .. kInfoPage).
std::unique_ptr<Page> MakePage(int index, SkinPictures& pictures,
                               SkinSurface::CommandHandler on_command, QWidget* parent);

// The options page with its tabs (0 to 3 have contents).
class OptionsPage final : public Page {
  Q_OBJECT

 public:
  OptionsPage(SkinPictures& pictures, CommandHandler on_command, QWidget* parent);
  void ShowLayer(int layer);
  int layer() const { return layer_; }

 private:
  QLabel* description_ = nullptr;
  int layer_ = 0;
};

// The settings panel in one of its modes (0 to 3, 5, 6).
class SettingsPanel final : public Page {
  Q_OBJECT

 public:
  SettingsPanel(SkinPictures& pictures, CommandHandler on_command, QWidget* parent);
  void SetMode(int mode, const PanelState& state);
  void Refresh(const PanelState& state) override;
  int mode() const { return mode_; }

  // The button that closes the panel.
  static constexpr uint32_t kBackCommand = 1;

 private:
  int mode_ = 0;
  QLabel* description_ = nullptr;
  QLabel* state_line_ = nullptr;
};

}  // namespace kst::ui::qt
