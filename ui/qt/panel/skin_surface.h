// A panel of the skin: its background picture and the skin buttons that
// kst_para.ini lists for it. The main window, each page, the options page
// and the settings panel are one each.
#pragma once

#include <QPixmap>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ui/qt/controls/image_button.h"
#include "ui/qt/controls/page_background.h"
#include "ui/skin_layout.h"

namespace kst::ui::qt {

class SkinPictures;

class SkinSurface : public PageBackground {
  Q_OBJECT

 public:
  using CommandHandler = std::function<void(uint32_t command)>;

  // Makes the buttons of `panel` whose pictures exist; each click calls
  // `on_command` with the button's id.
  SkinSurface(SkinPanel panel, SkinPictures& pictures, CommandHandler on_command,
              QWidget* parent);

  // The background bitmap by layout name ("bg_status"); drawn without one
  // when it is missing.
  void LoadBackground(const std::string& name);

  // The buttons with `id` (usually one; none when its pictures are missing).
  std::vector<ImageButton*> Buttons(uint32_t id) const;
  ImageButton* Button(uint32_t id) const;
  const std::vector<std::pair<uint32_t, ImageButton*>>& buttons() const { return buttons_; }
  // Shows the buttons whose ids are in `ids` and hides the others.
  void ShowOnly(const std::set<uint32_t>& ids);
  void SetVisible(uint32_t id, bool visible);
  void SetSelected(uint32_t id);  // 0: none

  SkinPanel panel() const { return panel_; }

 protected:
  SkinPictures& pictures_;

 private:
  SkinPanel panel_;
  std::vector<std::pair<uint32_t, ImageButton*>> buttons_;
};

}  // namespace kst::ui::qt
