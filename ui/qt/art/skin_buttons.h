// The skin buttons of our own skin: what kst_para.ini lists for each panel.
#pragma once

#include <cstdint>
#include <span>

#include "ui/skin_layout.h"

namespace kst::ui::qt::art {

struct SkinButtonArt {
  SkinPanel panel;
  uint32_t id;      // the command the button sends
  const char* off;  // normal picture
  const char* on;   // highlighted picture
  int x;
  int y;
  const char* tip;
};

// In section order within each panel.
std::span<const SkinButtonArt> SkinButtonTable();

}  // namespace kst::ui::qt::art
