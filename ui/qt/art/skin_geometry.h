// Where things are on the panel and its pages: shared by the pictures drawn
// at build time and the texts the front end draws over them at run time, so
// the two always line up. Sizes are pixels; page coordinates are relative to
// the page, which the panel places at (194, 74).
#pragma once

#include <QRect>
#include <QString>

namespace kst::ui::qt::art::geometry {

// The main window and its parts.
inline constexpr int kPanelWidth = 620;
inline constexpr int kPanelHeight = 390;
inline constexpr int kHeaderHeight = 74;
inline constexpr int kNavWidth = 194;
inline constexpr QRect kPage{194, 74, 410, 295};
// The header's emblem and wordmark.
inline constexpr QRect kEmblem{18, 13, 48, 48};
inline constexpr QRect kWordmark{76, 12, 300, 32};
inline constexpr QRect kTagline{77, 44, 300, 18};

// Every page: a white card on the page colour, a title and a rule under it.
inline constexpr QRect kCard{8, 10, 394, 277};
inline constexpr QRect kTitle{24, 18, 260, 26};
inline constexpr int kRuleY = 50;

// Status page.
inline constexpr QRect kSummaryCard{22, 58, 366, 48};
inline constexpr QRect kPulse{30, 62, 40, 40};        // time.gif
inline constexpr QRect kSummaryText{80, 61, 300, 36};
inline constexpr QRect kScanLine{80, 101, 292, 3};    // timebak.gif
inline constexpr int kRowTop = 114;
inline constexpr int kRowHeight = 34;
inline constexpr int kRows = 5;
inline constexpr int kRowNameX = 56;
inline constexpr int kRowStateX = 232;
inline constexpr int kRowSwitchX = 286;
inline constexpr int kRowGearX = 350;

// Pages with two tiles (scan, cleaning, tools).
inline constexpr QRect kTileLeft{22, 62, 176, 124};
inline constexpr QRect kTileRight{212, 62, 176, 124};
inline constexpr int kSecondaryY = 198;
inline constexpr QRect kNote{24, 240, 362, 42};

// Secure Folder page.
inline constexpr QRect kLockBadge{24, 64, 72, 72};
inline constexpr QRect kFolderText{112, 62, 276, 84};
inline constexpr QRect kFolderCheckLabel{48, 250, 340, 22};

// Information page.
inline constexpr QRect kInfoBadge{24, 62, 64, 64};
inline constexpr QRect kInfoText{104, 62, 284, 96};
inline constexpr QRect kInfoLink{104, 166, 284, 22};

// Options page.
inline constexpr QRect kOptionsText{24, 96, 362, 42};

// Settings panel.
inline constexpr QRect kSettingsBadge{24, 62, 56, 56};
inline constexpr QRect kSettingsText{96, 60, 292, 84};
inline constexpr QRect kSettingsState{152, 150, 236, 22};

// How a skin button's label is drawn, by its picture's name.
enum class LabelKind { kNone, kNavigation, kTile, kButton, kPrimaryButton, kTab };
inline LabelKind LabelKindOf(const QString& picture) {
  if (picture.startsWith("nav_")) return LabelKind::kNavigation;
  if (picture.startsWith("tile_")) return LabelKind::kTile;
  if (picture.startsWith("btnp_")) return LabelKind::kPrimaryButton;
  if (picture.startsWith("btn_")) return LabelKind::kButton;
  if (picture.startsWith("tab_")) return LabelKind::kTab;
  return LabelKind::kNone;
}

}  // namespace kst::ui::qt::art::geometry
