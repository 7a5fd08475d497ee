/*
 * Button drawn from pictures instead of a style: paintEvent picks one face by state, draws it,
 * then draws the label and, after keyboard focus, a dotted focus ring. Hover, selection, press and
 * check all count as highlighted, and the Set calls only store state and request a repaint.
 */
#include "ui/qt/controls/image_button.h"

#include <QFocusEvent>
#include <QPainter>

#include "ui/qt/art/palette.h"

namespace kst::ui::qt {

using art::geometry::LabelKind;

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent) {
  // Focus comes only from Tab, not from clicks.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

bool ImageButton::SetBitmaps(const QPixmap& normal, const QPixmap& highlighted,
                             const QPixmap& pressed, const QPixmap& disabled) {
  normal_ = normal;
  highlighted_ = highlighted;
  pressed_ = pressed;
  disabled_ = disabled;
  // The size of the last picture given, as the original control sizes itself.
  for (const QPixmap* p : {&normal_, &highlighted_, &pressed_, &disabled_})
    if (!p->isNull()) size_ = p->size();
  setFixedSize(size_);
  update();
  return !normal_.isNull();
}

void ImageButton::SetSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void ImageButton::SetLabel(const QString& text, LabelKind kind) {
  label_ = text;
  kind_ = kind;
  // Only the first line, the title, is read out.
  setAccessibleName(QString(text).section('\n', 0, 0));
  update();
}

void ImageButton::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ImageButton::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void ImageButton::focusInEvent(QFocusEvent* event) {
  // Remembers whether focus came from Tab or Shift+Tab; the focus ring is drawn only then.
  keyboard_focus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  QAbstractButton::focusInEvent(event);
}

bool ImageButton::Highlighted() const { return selected_ || hover_ || isDown() || isChecked(); }

void ImageButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool highlighted = Highlighted();
  const QPixmap* face = &normal_;
  // Order of faces: disabled, then pressed, then highlighted, else normal; a missing picture falls
  // back to normal.
  if (!isEnabled()) {
    face = disabled_.isNull() ? &normal_ : &disabled_;
  } else if (isDown() && !pressed_.isNull()) {
    face = &pressed_;
  } else if (highlighted && !highlighted_.isNull()) {
    face = &highlighted_;
  }
  // Without a pressed picture a press nudges the highlighted one.
  const QPoint nudge = isDown() && pressed_.isNull() ? QPoint(0, 1) : QPoint();
  if (!face->isNull()) p.drawPixmap(nudge, *face);
  // A disabled button without its own picture is washed with translucent white instead.
  if (!isEnabled() && disabled_.isNull()) p.fillRect(rect(), QColor(255, 255, 255, 110));
  // Shifts the label and focus ring along with the nudged picture.
  p.translate(nudge);
  PaintLabel(p, highlighted);
  if (hasFocus() && keyboard_focus_) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(art::kAccentLight, 1.5, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
  }
}

void ImageButton::PaintLabel(QPainter& p, bool highlighted) {
  if (label_.isEmpty() || kind_ == LabelKind::kNone) return;
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont font = p.font();
  const QString title = label_.section('\n', 0, 0);
  switch (kind_) {
    case LabelKind::kNavigation: {
      font.setPixelSize(13);
      p.setFont(font);
      p.setPen(highlighted ? QColor(Qt::white) : QColor(0xC8, 0xD5, 0xE5));
      // Text starts 44 pixels in and is cut with an ellipsis at the width minus 48.
      p.drawText(QRect(44, 0, width() - 48, height()), Qt::AlignVCenter | Qt::AlignLeft,
                 p.fontMetrics().elidedText(title, Qt::ElideRight, width() - 48));
      break;
    }
    case LabelKind::kTile: {
      font.setPixelSize(14);
      font.setBold(true);
      p.setFont(font);
      p.setPen(art::kText);
      p.drawText(QRect(16, 64, width() - 28, 20), Qt::AlignLeft | Qt::AlignVCenter, title);
      font.setPixelSize(12);
      font.setBold(false);
      p.setFont(font);
      p.setPen(art::kMuted);
      // Everything after the first newline becomes the wrapped description below the bold title.
      p.drawText(QRect(16, 85, width() - 28, height() - 88), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                 label_.section('\n', 1));
      break;
    }
    case LabelKind::kButton:
    case LabelKind::kPrimaryButton: {
      font.setPixelSize(13);
      font.setWeight(kind_ == LabelKind::kPrimaryButton ? QFont::DemiBold : QFont::Medium);
      p.setFont(font);
      p.setPen(kind_ == LabelKind::kPrimaryButton ? QColor(Qt::white) : art::kText);
      // Centred with 8-pixel margins on each side, matching the elision width of the width minus
      // 16.
      p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter,
                 p.fontMetrics().elidedText(title, Qt::ElideRight, width() - 16));
      break;
    }
    case LabelKind::kTab: {
      font.setPixelSize(13);
      font.setWeight(highlighted ? QFont::DemiBold : QFont::Normal);
      p.setFont(font);
      p.setPen(highlighted ? QColor(Qt::white) : art::kMuted);
      p.drawText(rect(), Qt::AlignCenter, title);
      break;
    }
    // Already returned at the top; listed so the switch names every kind.
    case LabelKind::kNone:
      break;
  }
}

}  // namespace kst::ui::qt
