// The image button: a normal and a highlighted picture (and optionally a
// pressed and a disabled one), exactly the size of the last picture set,
// with an optional label drawn over it and a tooltip. A selected button is
// drawn highlighted for good (the current page's navigation button).
#pragma once

#include <QAbstractButton>
#include <QPixmap>

#include "ui/qt/art/skin_geometry.h"

namespace kst::ui::qt {

class ImageButton final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ImageButton(QWidget* parent = nullptr);

  // Any may be null; false when `normal` is (the button has no face then).
  bool SetBitmaps(const QPixmap& normal, const QPixmap& highlighted,
                  const QPixmap& pressed = QPixmap(), const QPixmap& disabled = QPixmap());
  void SetSelected(bool selected);
  bool selected() const { return selected_; }
  void SetTooltipText(const QString& text) { setToolTip(text); }
  // The text drawn over the picture, laid out by `kind`; "\n" starts a
  // description line on tiles.
  void SetLabel(const QString& text, art::geometry::LabelKind kind);

  QSize sizeHint() const override { return size_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void focusInEvent(QFocusEvent*) override;

 private:
  bool Highlighted() const;
  void PaintLabel(QPainter& p, bool highlighted);

  QPixmap normal_, highlighted_, pressed_, disabled_;
  QSize size_;
  bool selected_ = false;
  bool hover_ = false;
  bool keyboard_focus_ = false;
  QString label_;
  art::geometry::LabelKind kind_ = art::geometry::LabelKind::kNone;
};

}  // namespace kst::ui::qt
