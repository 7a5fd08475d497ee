// The suite's emblem: a shield with a kestrel's wing, drawn in the colours of
// a state (the tray icons, the window icon, the panel's header).
#pragma once

#include <QRectF>

class QPainter;

namespace kst::ui::qt::art {

enum class Shield { kNormal, kPanelVisible, kWorking, kDisabled };

void PaintShield(QPainter& painter, const QRectF& box, Shield state);

}  // namespace kst::ui::qt::art
