/*
 * Draws the suite's emblem into any box: a shield outline filled with a diagonal two-colour
 * gradient, a white wing over it, and an extra mark for the disabled and working states. Both
 * paths are built from the same inner rectangle, so the wing always sits inside the shield, and
 * the painter is saved and restored around the drawing.
 */
#include "ui/qt/art/shield.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "ui/qt/art/palette.h"

namespace kst::ui::qt::art {
namespace {

// Outline mirrored about the vertical centre: from the top middle to the right shoulder at 13% of
// the height, down to a point at the bottom middle, then the same curves reversed on the left and
// back to the top.
QPainterPath ShieldPath(const QRectF& r) {
  QPainterPath path;
  const double w = r.width(), h = r.height();
  path.moveTo(r.left() + w * 0.5, r.top());
  path.cubicTo(r.left() + w * 0.68, r.top() + h * 0.09, r.left() + w * 0.86, r.top() + h * 0.12,
               r.right(), r.top() + h * 0.13);
  path.cubicTo(r.right(), r.top() + h * 0.55, r.left() + w * 0.8, r.top() + h * 0.82,
               r.left() + w * 0.5, r.bottom());
  path.cubicTo(r.left() + w * 0.2, r.top() + h * 0.82, r.left(), r.top() + h * 0.55, r.left(),
               r.top() + h * 0.13);
  path.cubicTo(r.left() + w * 0.14, r.top() + h * 0.12, r.left() + w * 0.32, r.top() + h * 0.09,
               r.left() + w * 0.5, r.top());
  path.closeSubpath();
  return path;
}

// A swept wing of three feathers: the kestrel in the emblem.
QPainterPath WingPath(const QRectF& r) {
  QPainterPath wing;
  const double w = r.width(), h = r.height();
  auto at = [&](double x, double y) { return QPointF(r.left() + w * x, r.top() + h * y); };
  wing.moveTo(at(0.22, 0.62));
  wing.cubicTo(at(0.34, 0.40), at(0.55, 0.28), at(0.80, 0.26));
  wing.cubicTo(at(0.70, 0.34), at(0.66, 0.38), at(0.62, 0.42));
  wing.cubicTo(at(0.70, 0.41), at(0.74, 0.42), at(0.78, 0.43));
  wing.cubicTo(at(0.68, 0.50), at(0.62, 0.53), at(0.56, 0.55));
  wing.cubicTo(at(0.62, 0.56), at(0.66, 0.58), at(0.69, 0.60));
  wing.cubicTo(at(0.55, 0.66), at(0.40, 0.66), at(0.30, 0.64));
  wing.cubicTo(at(0.27, 0.68), at(0.26, 0.72), at(0.27, 0.78));
  wing.cubicTo(at(0.22, 0.72), at(0.21, 0.67), at(0.22, 0.62));
  wing.closeSubpath();
  return wing;
}

}  // namespace

void PaintShield(QPainter& p, const QRectF& box, Shield state) {
  // Saving here keeps the pen, brush and hint changes below from reaching the caller's painter.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Square and centred, whatever the box.
  const double side = std::min(box.width(), box.height());
  // The emblem is 0.84 of the side wide and 0.96 tall around the centre; for a 100x60 box the side
  // is 60, so r is 50.4 by 57.6 and fits within the height.
  const QRectF r(box.center().x() - side * 0.42, box.center().y() - side * 0.48, side * 0.84,
                 side * 0.96);
  // The normal state keeps these defaults; the switch covers all four states.
  QColor top = kAccentLight, bottom = kNavy;
  switch (state) {
    case Shield::kNormal:
      break;
    case Shield::kPanelVisible:
      top = QColor(0x7F, 0xE0, 0xD6);
      bottom = kAccent;
      break;
    case Shield::kWorking:
      top = QColor(0xF5, 0xB0, 0x6E);
      bottom = kWarm.darker(130);
      break;
    case Shield::kDisabled:
      top = QColor(0xB8, 0xC2, 0xCC);
      bottom = QColor(0x6B, 0x77, 0x84);
      break;
  }
  QLinearGradient fill(r.topLeft(), r.bottomRight());
  fill.setColorAt(0, top);
  fill.setColorAt(1, bottom);
  const QPainterPath shield = ShieldPath(r);
  // The white outline thickens with size but never drops below 1 pixel; a side of 60 gives about
  // 2.7.
  p.setPen(QPen(QColor(255, 255, 255, 230), std::max(1.0, side / 22.0)));
  p.setBrush(fill);
  p.drawPath(shield);
  // No pen for the wing and, since it is left in place, none for the working dots either.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 245));
  p.drawPath(WingPath(r));
  if (state == Shield::kDisabled) {
    p.setPen(QPen(kDanger, std::max(1.5, side / 9.0), Qt::SolidLine, Qt::RoundCap));
    // A slash from near the lower left to near the upper right, at least 1.5 pixels wide.
    p.drawLine(QPointF(r.left() + r.width() * 0.12, r.bottom() - r.height() * 0.12),
               QPointF(r.right() - r.width() * 0.12, r.top() + r.height() * 0.18));
  } else if (state == Shield::kWorking) {
    p.setBrush(kNavyDark);
    const double dot = side / 11.0;
    for (int i = 0; i < 3; ++i)
      p.drawEllipse(QPointF(r.left() + r.width() * (0.3 + 0.2 * i), r.bottom() - r.height() * 0.2),
                    dot / 2, dot / 2);
  }
  p.restore();
}

}  // namespace kst::ui::qt::art
