// Menu port: popup menus as a shell extension builds them and a host shows
// them (CreatePopupMenu, InsertMenu, SetMenuItemBitmaps, DestroyMenu).
//
// A menu handle is the address of the menu itself, so a menu made by a host
// program can be filled by a server library that carries its own copy of
// the platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bitmap.h"

namespace kst::platform {

struct Menu;
using MenuHandle = Menu*;

// InsertMenu flags.
inline constexpr uint32_t kMfString = 0x0000;
inline constexpr uint32_t kMfByCommand = 0x0000;
inline constexpr uint32_t kMfGrayed = 0x0001;
inline constexpr uint32_t kMfDisabled = 0x0002;
inline constexpr uint32_t kMfChecked = 0x0008;
inline constexpr uint32_t kMfPopup = 0x0010;
inline constexpr uint32_t kMfByPosition = 0x0400;
inline constexpr uint32_t kMfSeparator = 0x0800;

MenuHandle CreatePopupMenu();
// Destroys the menu and the popups inserted into it.
bool DestroyMenu(MenuHandle menu);

// Inserts before the item at `position` (kMfByPosition; a position past the
// end appends) or before the item with that command id. `id_or_popup` is the
// command id, or with kMfPopup the popup menu, which the menu then owns.
bool InsertMenu(MenuHandle menu, uint32_t position, uint32_t flags, uintptr_t id_or_popup,
                std::string_view text);
bool AppendMenu(MenuHandle menu, uint32_t flags, uintptr_t id_or_popup, std::string_view text);

// Shows `unchecked` beside the item (by position or command, as InsertMenu).
// The menu does not own the bitmaps; their owner keeps them while the menu
// may be shown.
bool SetMenuItemBitmaps(MenuHandle menu, uint32_t position, uint32_t flags,
                        const Bitmap* unchecked, const Bitmap* checked);

struct MenuItemInfo {
  uint32_t flags = 0;  // kMfSeparator, kMfPopup, kMfGrayed ...
  uint32_t id = 0;
  std::string text;
  MenuHandle popup = nullptr;
  const Bitmap* bitmap = nullptr;
};

// An item's text as the menu shows it: "&&" is "&", a lone "&" only marks
// the access key, and blanks at either end are not seen.
std::string ShownMenuText(std::string_view text);

// -1 for an invalid handle.
int GetMenuItemCount(MenuHandle menu);
bool GetMenuItem(MenuHandle menu, uint32_t position, MenuItemInfo* out);

}  // namespace kst::platform
