// Line pictures for the skin: one per feature, drawn in a square with round
// strokes in one colour, so they read at any size.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace kst::ui::qt::art {

enum class Glyph {
  kPulse,      // status: a heartbeat line in a shield
  kMagnifier,  // scan
  kSparkle,    // cleaning
  kWrench,     // tools
  kLockClosed,
  kLockOpen,
  kInfo,
  kGear,
  kCloud,      // update
  kCalendar,   // schedule
  kShredder,   // securely delete
  kPackage,    // encrypt as *.exe
  kGlobe,      // web
  kKeyboard,   // password entry
  kList,       // reports
  kWarning,
  kFolder,
  kQuestion,
  kMinus,
  kClose,
  kCheck,
  kBarChart,   // statistics
  kPlay,       // tutorial
  kBook,       // help
  kPower,      // exit
};

void PaintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& colour);

}  // namespace kst::ui::qt::art
