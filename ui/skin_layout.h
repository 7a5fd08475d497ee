// The skin's layout file (kst_para.ini): the skin buttons of each panel.
//
// A panel's count section holds `btnnums`, the number of its last button
// section; sections 0 to btnnums describe one button each: `id` (the command
// it sends), `on` and `off` (picture names, "bkimage\<name>.bmp" in the skin
// archive: highlighted and normal), `xx` and `yy` (its place in the panel)
// and `tip` (its tooltip).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kst::ui {

enum class SkinPanel { kMain, kStatus, kScan, kClean, kTools, kSecureFolder, kInfo, kOptions, kSettings };

// Each panel has room for this many skin buttons.
inline constexpr int kMaxSkinButtons = 20;
// No panel is larger than this; positions beyond it are damage.
inline constexpr int kMaxSkinCoordinate = 2048;

struct SkinButtonSpec {
  uint32_t id = 0;
  std::string on;   // highlighted and pressed picture name
  std::string off;  // normal picture name
  int x = 0;
  int y = 0;
  std::string tip;  // "" for no tooltip

  bool operator==(const SkinButtonSpec&) const = default;
};

// The count section and the button-section format of a panel
// ("btnkst", "btnnums%d").
const char* SkinCountSection(SkinPanel panel);
std::string SkinButtonSection(SkinPanel panel, int index);

// The buttons of `panel` in section order. Sections without an id, or
// without either picture name, are skipped; so are buttons placed at a
// negative or impossible position or naming a picture that is not a plain
// name. A panel whose btnnums is negative or leaves no room (above 19) has
// no buttons.
std::vector<SkinButtonSpec> ReadSkinButtons(std::string_view ini_path, SkinPanel panel);

// The installation's kst_para.ini.
std::string SkinLayoutPath();

}  // namespace kst::ui
