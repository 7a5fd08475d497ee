/*
 * Draws small line icons with QPainter. Each glyph is a fixed drawing in grid units. A Pen built
 * for the box maps the grid onto the largest square centred in it and sets a round-capped outline
 * pen of the given colour. It restores the painter's state when PaintGlyph returns. PaintGlyph
 * picks the drawing by the Glyph value and builds it from the Pen's lines, circles, dots, rounded
 * rectangles, polylines, arcs and paths.
 */
#include "ui/qt/art/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kst::ui::qt::art {
namespace {

// Coordinates are in a 24 x 24 grid, scaled to the box.
class Pen {
 public:
  Pen(QPainter& p, const QRectF& box, const QColor& colour) : p_(p) {
    // Example: a 48 by 32 box gives side 32 and a scale of 32/24, about 1.33. The grid's origin
    // sits 16 left of and 16 above the box's centre, so the icon stays square and centred.
    const double side = std::min(box.width(), box.height());
    scale_ = side / 24.0;
    origin_ = QPointF(box.center().x() - side / 2, box.center().y() - side / 2);
    // Saved here and restored in the destructor, so the caller's pen, brush and render hints come
    // back after PaintGlyph.
    p_.save();
    p_.setRenderHint(QPainter::Antialiasing);
    // The stroke is 1.9 grid units but never thinner than 1.2. A 12-pixel box has scale 0.5, so
    // 0.95 is raised to 1.2.
    QPen pen(colour, std::max(1.2, 1.9 * scale_), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p_.setPen(pen);
    p_.setBrush(Qt::NoBrush);
    colour_ = colour;
  }
  ~Pen() { p_.restore(); }
  QPointF At(double x, double y) const { return origin_ + QPointF(x * scale_, y * scale_); }
  QRectF Box(double x, double y, double w, double h) const {
    return QRectF(At(x, y), QSizeF(w * scale_, h * scale_));
  }
  void Line(double x1, double y1, double x2, double y2) { p_.drawLine(At(x1, y1), At(x2, y2)); }
  void Circle(double cx, double cy, double r) { p_.drawEllipse(At(cx, cy), r * scale_, r * scale_); }
  void Dot(double cx, double cy, double r) {
    // Dots are filled in the glyph's colour with no outline. They sit inside their own save and
    // restore, so the outline pen and empty brush stay for later shapes.
    p_.save();
    p_.setPen(Qt::NoPen);
    p_.setBrush(colour_);
    p_.drawEllipse(At(cx, cy), r * scale_, r * scale_);
    p_.restore();
  }
  void Rect(double x, double y, double w, double h, double radius) {
    p_.drawRoundedRect(Box(x, y, w, h), radius * scale_, radius * scale_);
  }
  // The first point starts the path and each later one adds a line; closed joins the last back to
  // the first.
  void Poly(std::initializer_list<QPointF> points, bool closed) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& pt : points) {
      if (first) path.moveTo(At(pt.x(), pt.y()));
      else path.lineTo(At(pt.x(), pt.y()));
      first = false;
    }
    if (closed) path.closeSubpath();
    p_.drawPath(path);
  }
  void Arc(double x, double y, double w, double h, double start, double span) {
    // Angles are in degrees, and QPainter counts sixteenths, so start 100 becomes 1600. Zero is at
    // three o'clock, and positive spans go counter-clockwise.
    p_.drawArc(Box(x, y, w, h), static_cast<int>(start * 16), static_cast<int>(span * 16));
  }
  void Path(const QPainterPath& unit) {
    QTransform t;
    t.translate(origin_.x(), origin_.y());
    // Translating first and then scaling maps a grid point p to origin_ + p × scale_. That is the
    // same mapping as At, so paths written in grid units line up with the other shapes.
    t.scale(scale_, scale_);
    p_.drawPath(t.map(unit));
  }

 private:
  QPainter& p_;
  double scale_;
  QPointF origin_;
  QColor colour_;
};

// A shield with its top point at (12, 2.5) and its tip at (12, 21.5), mirrored about x = 12.
QPainterPath ShieldOutline() {
  QPainterPath s;
  s.moveTo(12, 2.5);
  s.cubicTo(15, 4, 18, 4.6, 20.5, 4.8);
  s.cubicTo(20.5, 13, 17.5, 18.5, 12, 21.5);
  s.cubicTo(6.5, 18.5, 3.5, 13, 3.5, 4.8);
  s.cubicTo(6, 4.6, 9, 4, 12, 2.5);
  s.closeSubpath();
  return s;
}

}  // namespace

void PaintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& colour) {
  Pen g(painter, box, colour);
  switch (glyph) {
    case Glyph::kPulse:
      g.Path(ShieldOutline());
      // A zigzag across the shield's middle, flat at both ends.
      g.Poly({{6.5, 12.5}, {9, 12.5}, {10.5, 9}, {13, 16}, {14.5, 12.5}, {17.5, 12.5}}, false);
      break;
    case Glyph::kMagnifier:
      g.Circle(10, 10, 6);
      g.Line(14.5, 14.5, 20.5, 20.5);
      // A 70-degree arc inside the ring's upper left, from 100 to 170 degrees.
      g.Arc(6.5, 6.5, 7, 7, 100, 70);
      break;
    case Glyph::kSparkle: {
      QPainterPath star;
      star.moveTo(10, 3);
      star.cubicTo(10.8, 8, 12, 9.2, 17, 10);
      star.cubicTo(12, 10.8, 10.8, 12, 10, 17);
      star.cubicTo(9.2, 12, 8, 10.8, 3, 10);
      star.cubicTo(8, 9.2, 9.2, 8, 10, 3);
      g.Path(star);
      QPainterPath small;
      small.moveTo(18, 13);
      small.cubicTo(18.4, 15.6, 18.9, 16.1, 21.5, 16.5);
      small.cubicTo(18.9, 16.9, 18.4, 17.4, 18, 20);
      small.cubicTo(17.6, 17.4, 17.1, 16.9, 14.5, 16.5);
      small.cubicTo(17.1, 16.1, 17.6, 15.6, 18, 13);
      g.Path(small);
      break;
    }
    case Glyph::kWrench: {
      QPainterPath w;
      w.moveTo(14.5, 3.5);
      w.cubicTo(11.5, 3.5, 9.6, 6.4, 10.6, 9.2);
      w.lineTo(3.8, 16);
      w.cubicTo(2.9, 16.9, 2.9, 18.3, 3.8, 19.2);
      w.cubicTo(4.7, 20.1, 6.1, 20.1, 7, 19.2);
      w.lineTo(13.8, 12.4);
      w.cubicTo(16.6, 13.4, 19.5, 11.5, 19.5, 8.5);
      w.lineTo(16.5, 10);
      w.lineTo(14, 9);
      w.lineTo(13, 6.5);
      w.closeSubpath();
      g.Path(w);
      break;
    }
    case Glyph::kLockClosed:
      g.Rect(5, 10.5, 14, 10, 2);
      // The upper half of an 8 by 10 ellipse forms the shackle. The two short lines carry its ends
      // from y 8.5 down to the body's top at 10.5.
      g.Arc(8, 3.5, 8, 10, 0, 180);
      g.Line(8, 8.5, 8, 10.5);
      g.Line(16, 8.5, 16, 10.5);
      g.Line(12, 14, 12, 17);
      break;
    case Glyph::kLockOpen:
      g.Rect(5, 10.5, 14, 10, 2);
      // Raised by one and starting at 20 degrees, the arc leaves its right end above the body, and
      // only the left leg is drawn.
      g.Arc(8, 2.5, 8, 10, 20, 160);
      g.Line(8, 7.5, 8, 10.5);
      g.Line(12, 14, 12, 17);
      break;
    case Glyph::kInfo:
      g.Circle(12, 12, 9);
      g.Line(12, 11, 12, 16.5);
      g.Dot(12, 7.8, 1.2);
      break;
    case Glyph::kGear: {
      g.Circle(12, 12, 3);
      QPainterPath teeth;
      for (int i = 0; i < 8; ++i) {
        // Eight teeth 45 degrees apart, each a radial stroke from radius 6.2 to 8.8; the first
        // runs from (18.2, 12) to (20.8, 12).
        const double a = i * M_PI / 4;
        teeth.moveTo(12 + 6.2 * std::cos(a), 12 + 6.2 * std::sin(a));
        teeth.lineTo(12 + 8.8 * std::cos(a), 12 + 8.8 * std::sin(a));
      }
      g.Path(teeth);
      g.Circle(12, 12, 6.2);
      break;
    }
    case Glyph::kCloud: {
      QPainterPath c;
      c.moveTo(7, 18);
      c.cubicTo(3.5, 18, 2.5, 13.5, 5.8, 12.2);
      c.cubicTo(5.8, 8, 10.5, 6.2, 13, 8.8);
      c.cubicTo(15.5, 6.5, 20, 8.5, 19, 12.2);
      c.cubicTo(22, 13, 21.5, 18, 17.5, 18);
      g.Path(c);
      g.Line(12, 11.5, 12, 20.5);
      g.Poly({{9.5, 18}, {12, 20.5}, {14.5, 18}}, false);
      break;
    }
    case Glyph::kCalendar:
      g.Rect(3.5, 5, 17, 15.5, 2);
      g.Line(3.5, 9.5, 20.5, 9.5);
      g.Line(8, 3, 8, 6.5);
      g.Line(16, 3, 16, 6.5);
      g.Dot(8, 13, 1);
      g.Dot(12, 13, 1);
      g.Dot(16, 13, 1);
      g.Dot(8, 16.8, 1);
      g.Dot(12, 16.8, 1);
      break;
    case Glyph::kShredder:
      g.Rect(3.5, 9, 17, 6, 1.5);
      g.Poly({{7, 9}, {7, 3.5}, {15, 3.5}, {17, 5.5}, {17, 9}}, false);
      // Strips at x 6.5, 9.5, 12.5, 15.5 and 17.5; the two left of x = 12 reach down to 20.5, the
      // others to 19.
      for (double x : {6.5, 9.5, 12.5, 15.5, 18.5 - 1}) g.Line(x, 15, x, x < 12 ? 20.5 : 19);
      break;
    case Glyph::kPackage:
      g.Poly({{12, 2.8}, {20, 7}, {20, 16.5}, {12, 21}, {4, 16.5}, {4, 7}}, true);
      g.Poly({{4, 7}, {12, 11.3}, {20, 7}}, false);
      g.Line(12, 11.3, 12, 21);
      g.Rect(13.8, 12.6, 4.2, 3.6, 0.6);
      break;
    case Glyph::kGlobe:
      g.Circle(12, 12, 9);
      g.Line(3, 12, 21, 12);
      // A full 360-degree arc draws an upright 9-wide ellipse inside the circle.
      g.Arc(7.5, 3, 9, 18, 0, 360);
      g.Line(5, 7.5, 19, 7.5);
      g.Line(5, 16.5, 19, 16.5);
      break;
    case Glyph::kKeyboard:
      g.Rect(2.5, 6, 19, 12, 2);
      for (double x : {6.0, 9.5, 13.0, 16.5}) g.Dot(x, 10, 0.9);
      for (double x : {7.5, 11.0, 14.5}) g.Dot(x, 13, 0.9);
      g.Line(8, 15.5, 16, 15.5);
      break;
    case Glyph::kList:
      g.Rect(4, 3, 16, 18, 2);
      g.Line(8, 8, 16, 8);
      g.Line(8, 12, 16, 12);
      g.Line(8, 16, 13, 16);
      break;
    case Glyph::kWarning:
      g.Poly({{12, 3}, {21.5, 20}, {2.5, 20}}, true);
      g.Line(12, 9, 12, 14);
      g.Dot(12, 17, 1.1);
      break;
    case Glyph::kFolder:
      g.Poly({{3, 6}, {9, 6}, {11, 8.5}, {21, 8.5}, {21, 19}, {3, 19}}, true);
      break;
    case Glyph::kQuestion:
      // A negative span turns clockwise: 250 degrees from nine o'clock, over the top and down to
      // just right of the stem's top at (12, 13).
      g.Arc(8, 5, 8, 8, 180, -250);
      g.Line(12, 13, 12, 15);
      g.Dot(12, 18.5, 1.1);
      break;
    case Glyph::kMinus:
      g.Line(6.5, 12, 17.5, 12);
      break;
    case Glyph::kClose:
      g.Line(7, 7, 17, 17);
      g.Line(17, 7, 7, 17);
      break;
    case Glyph::kCheck:
      g.Poly({{5, 12.5}, {10, 17.5}, {19, 7}}, false);
      break;
    case Glyph::kBarChart:
      g.Line(4, 20, 20, 20);
      g.Rect(5.5, 12, 3, 6, 0.5);
      g.Rect(10.5, 7, 3, 11, 0.5);
      g.Rect(15.5, 10, 3, 8, 0.5);
      break;
    case Glyph::kPlay:
      g.Circle(12, 12, 9);
      g.Poly({{10, 8}, {16, 12}, {10, 16}}, true);
      break;
    case Glyph::kPower:
      // 290 degrees from 125 leaves a 70-degree gap centred on the top, where the vertical stroke
      // stands.
      g.Arc(4.5, 5, 15, 15, 125, 290);
      g.Line(12, 3, 12, 11.5);
      break;
    case Glyph::kBook:
      // The spine, then the left and right pages, which meet it at both ends.
      g.Poly({{12, 6}, {12, 20}}, false);
      g.Poly({{12, 6}, {9, 4.5}, {3.5, 4.5}, {3.5, 18.5}, {9, 18.5}, {12, 20}}, false);
      g.Poly({{12, 6}, {15, 4.5}, {20.5, 4.5}, {20.5, 18.5}, {15, 18.5}, {12, 20}}, false);
      break;
  }
}

}  // namespace kst::ui::qt::art
