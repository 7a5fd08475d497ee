/*
 * Builds one skin panel's clickable buttons from that panel's layout entries, keeps them as (id,
 * button) pairs in layout order, and lets the owner show, hide and select them by id afterwards.
 * Several buttons may share an id, so the lookups either return all matches or the first one.
 */
#include "ui/qt/panel/skin_surface.h"

#include "ui/qt/art/skin_geometry.h"
#include "ui/qt/panel/texts.h"
#include "ui/qt/skin_pictures.h"

namespace kst::ui::qt {

SkinSurface::SkinSurface(SkinPanel panel, SkinPictures& pictures, CommandHandler on_command,
                         QWidget* parent)
    : PageBackground(parent), pictures_(pictures), panel_(panel) {
  // An entry whose off or on picture does not load is skipped entirely, so that id may have no
  // button: Button then returns null and Buttons an empty list.
  for (const SkinButtonSpec& spec : ReadSkinButtons(SkinLayoutPath(), panel)) {
    const QPixmap normal = pictures.Bitmap(spec.off);
    const QPixmap highlighted = pictures.Bitmap(spec.on);
    if (normal.isNull() || highlighted.isNull()) continue;
    auto* button = new ImageButton(this);
    button->SetBitmaps(normal, highlighted);
    button->move(spec.x, spec.y);
    if (!spec.tip.empty()) button->SetTooltipText(QString::fromStdString(spec.tip));
    button->SetLabel(text::ButtonLabel(panel, spec.id),
                     art::geometry::LabelKindOf(QString::fromStdString(spec.off)));
    // The id is copied out of the loop variable so the click lambda holds its own value rather
    // than a reference to a spec that is gone after the loop.
    const uint32_t id = spec.id;
    // With the surface as the connection's context, the connection ends when the surface is
    // destroyed; each lambda holds its own copy of on_command.
    connect(button, &ImageButton::clicked, this, [on_command, id] { on_command(id); });
    buttons_.emplace_back(spec.id, button);
  }
}

void SkinSurface::LoadBackground(const std::string& name) { SetBitmap(pictures_.Bitmap(name)); }

std::vector<ImageButton*> SkinSurface::Buttons(uint32_t id) const {
  std::vector<ImageButton*> found;
  for (const auto& [button_id, button] : buttons_)
    if (button_id == id) found.push_back(button);
  return found;
}

// Returns the first match in layout order; further buttons with the same id are reached only
// through Buttons.
ImageButton* SkinSurface::Button(uint32_t id) const {
  for (const auto& [button_id, button] : buttons_)
    if (button_id == id) return button;
  return nullptr;
}

// Ids in `ids` that no button has are ignored, and every button whose id is not listed is hidden.
void SkinSurface::ShowOnly(const std::set<uint32_t>& ids) {
  for (const auto& [id, button] : buttons_) button->setVisible(ids.count(id) != 0);
}

void SkinSurface::SetVisible(uint32_t id, bool visible) {
  for (ImageButton* button : Buttons(id)) button->setVisible(visible);
}

void SkinSurface::SetSelected(uint32_t id) {
  // Every button's selection is rewritten in one pass, so the previous selection is cleared; with
  // id 0 nothing is selected, even a button whose id is 0.
  for (const auto& [button_id, button] : buttons_) button->SetSelected(button_id == id && id != 0);
}

}  // namespace kst::ui::qt
