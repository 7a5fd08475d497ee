// The texts the panel draws over its pictures: all from the string table,
// so a language library changes them.
#pragma once

#include <QLabel>
#include <QRect>
#include <QString>
#include <cstdint>

#include "ui/skin_layout.h"

namespace kst::ui::qt::text {

// String numbers of the panel's own texts.
inline constexpr uint32_t kTagline = 40100;
inline constexpr uint32_t kStatusTitle = 40101;
inline constexpr uint32_t kProtected = 40102;
inline constexpr uint32_t kProtectedDetail = 40103;
inline constexpr uint32_t kPartly = 40104;
inline constexpr uint32_t kPartlyDetail = 40105;
inline constexpr uint32_t kDisabled = 40106;
inline constexpr uint32_t kDisabledDetail = 40107;
inline constexpr uint32_t kSwitchNames = 40110;  // .. 40114, in OptionSwitch order
inline constexpr uint32_t kOn = 40115;
inline constexpr uint32_t kOff = 40116;
inline constexpr uint32_t kScanNote = 40121;
inline constexpr uint32_t kCleanNote = 40122;
inline constexpr uint32_t kToolsNote = 40123;
inline constexpr uint32_t kFolderLocked = 40130;
inline constexpr uint32_t kFolderLockedDetail = 40131;
inline constexpr uint32_t kFolderOpen = 40132;
inline constexpr uint32_t kFolderOpenDetail = 40133;
inline constexpr uint32_t kLogInAndOpen = 40134;
inline constexpr uint32_t kHideLauncher = 40135;
inline constexpr uint32_t kVersion = 40140;
inline constexpr uint32_t kThreatVersion = 40141;
inline constexpr uint32_t kWebVersion = 40142;
inline constexpr uint32_t kOpenInstallFolder = 40143;
inline constexpr uint32_t kAboutText = 40144;
inline constexpr uint32_t kOptionsTitle = 40150;
inline constexpr uint32_t kOptionsLayers = 40151;  // .. 40154
inline constexpr uint32_t kSettingsTexts = 40160;  // + mode
inline constexpr uint32_t kBack = 40172;
inline constexpr uint32_t kAutoUpdate = 58019;

QString Load(uint32_t id);

// The label a skin button shows: the string with its command's number
// (the resource convention), with a few buttons named for their page.
QString ButtonLabel(SkinPanel panel, uint32_t id);

enum class Style { kTitle, kHeading, kBody, kMuted, kOn, kOff, kWordmark, kTagline };
// A label placed at `box` of `parent` in one of the panel's text styles.
// Labels let the mouse through, so the panel is dragged by them too.
QLabel* Place(QWidget* parent, const QRect& box, const QString& text, Style style);
void Restyle(QLabel* label, Style style);

}  // namespace kst::ui::qt::text
