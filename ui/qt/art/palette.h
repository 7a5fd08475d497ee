// The colours of the suite's look, shared by the skin pictures drawn at build
// time and the widgets drawn at run time.
#pragma once

#include <QColor>

namespace kst::ui::qt::art {

inline const QColor kNavyDark{0x12, 0x21, 0x36};
inline const QColor kNavy{0x1B, 0x33, 0x54};
inline const QColor kNavyLight{0x2A, 0x4A, 0x73};
inline const QColor kAccent{0x17, 0x9C, 0x93};
inline const QColor kAccentLight{0x3F, 0xC1, 0xB6};
inline const QColor kAccentPale{0xE3, 0xF5, 0xF3};
inline const QColor kWarm{0xE0, 0x7A, 0x3F};
inline const QColor kDanger{0xD1, 0x43, 0x43};
inline const QColor kGood{0x2E, 0x9E, 0x5B};
inline const QColor kPage{0xF3, 0xF6, 0xF9};
inline const QColor kCard{0xFF, 0xFF, 0xFF};
inline const QColor kText{0x1E, 0x2A, 0x36};
inline const QColor kMuted{0x5B, 0x6B, 0x7C};
inline const QColor kBorder{0xD5, 0xDE, 0xE8};

}  // namespace kst::ui::qt::art
