// The suite's look on a display, in one place: the style sheet of dialogs
// and panels, the application icon and the message-box icons. The colours
// are the skin pictures' own (art/palette.h).
#pragma once

#include <QIcon>
#include <QPixmap>
#include <cstdint>

#include "ui/qt/art/palette.h"
#include "ui/qt/art/shield.h"

class QApplication;

namespace kst::ui::qt::look {

using namespace art;  // the palette's colours

// Fusion style, the light palette and the style sheet; once per process.
void Apply(QApplication& app);

QPixmap ShieldPicture(Shield state, int size);
QIcon AppIcon();

// The picture of a message box's MB_ICON* flags; null for none.
QPixmap MessageIcon(uint32_t flags, int size);

}  // namespace kst::ui::qt::look
