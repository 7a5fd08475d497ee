/*
 * Reads a panel's skin buttons from the layout ini through the profile functions. NamesOf gives
 * each panel's count section and the format of its button sections. Each button section is checked
 * field by field, and a bad one is skipped while the rest are still read.
 */
#include "ui/skin_layout.h"

#include <cstdio>

#include "core/paths.h"
#include "platform/profile.h"
#include "ui/skin_archive.h"

namespace kst::ui {
namespace {

struct PanelNames {
  const char* count;
  const char* format;
};

PanelNames NamesOf(SkinPanel panel) {
  switch (panel) {
    case SkinPanel::kMain:
      return {"btnkst", "btnnums%d"};
    case SkinPanel::kStatus:
      return {"btnstatus", "btnstatus%d"};
    case SkinPanel::kScan:
      return {"btnscan", "btnscans%d"};
    case SkinPanel::kClean:
      return {"btnclean", "btncleans%d"};
    case SkinPanel::kTools:
      return {"btntool", "btntools%d"};
    case SkinPanel::kSecureFolder:
      return {"btnsfolder", "btnsfolder%d"};
    case SkinPanel::kInfo:
      return {"btninfo", "btninfo%d"};
    case SkinPanel::kOptions:
      return {"btnopt", "btnopts%d"};
    case SkinPanel::kSettings:
      return {"btnsettings", "btnsettings%d"};
  }
  // Reached only for a value outside the enumerators; the empty format then gives empty section
  // names.
  return {"", ""};
}

int32_t ReadInt(std::string_view ini, std::string_view section, const char* key) {
  return static_cast<int32_t>(platform::GetProfileInt(ini, section, key, 0));
}

}  // namespace

const char* SkinCountSection(SkinPanel panel) { return NamesOf(panel).count; }

std::string SkinButtonSection(SkinPanel panel, int index) {
  char name[32];
  // With "btnscans%d" and index 3 this gives "btnscans3"; the 32-byte buffer cuts off anything
  // longer.
  std::snprintf(name, sizeof name, NamesOf(panel).format, index);
  return name;
}

std::vector<SkinButtonSpec> ReadSkinButtons(std::string_view ini_path, SkinPanel panel) {
  std::vector<SkinButtonSpec> buttons;
  // btnnums is the index of the last section, not a count, so the loop below is inclusive: 2 reads
  // sections 0, 1 and 2, and at most 20 are read. A missing key reads as 0, so one section is
  // still tried.
  const int32_t last = ReadInt(ini_path, SkinCountSection(panel), "btnnums");
  if (last < 0 || last >= kMaxSkinButtons) return buttons;
  for (int i = 0; i <= last; ++i) {
    const std::string section = SkinButtonSection(panel, i);
    SkinButtonSpec button;
    const int32_t id = ReadInt(ini_path, section, "id");
    // A missing id reads as 0 and is skipped, and ids must fit in 16 bits.
    if (id <= 0 || id > 0xFFFF) continue;
    button.id = static_cast<uint32_t>(id);
    button.on = platform::GetProfileString(ini_path, section, "on", "");
    button.off = platform::GetProfileString(ini_path, section, "off", "");
    if (button.on.empty() || button.off.empty()) continue;
    // A picture name with a separator, or with characters refused in file names, gives no bitmap
    // entry, so the button is dropped.
    if (SkinBitmapName(button.on).empty() || SkinBitmapName(button.off).empty()) continue;
    button.x = ReadInt(ini_path, section, "xx");
    button.y = ReadInt(ini_path, section, "yy");
    if (button.x < 0 || button.y < 0 || button.x > kMaxSkinCoordinate ||
        button.y > kMaxSkinCoordinate)
      continue;
    button.tip = platform::GetProfileString(ini_path, section, "tip", "");
    buttons.push_back(std::move(button));
  }
  return buttons;
}

std::string SkinLayoutPath() { return core::InstallPath(core::kLayoutIniName); }

}  // namespace kst::ui
