/*
 * Keeps each popup menu as a heap-allocated vector of item records, whose address is the handle.
 * InsertMenu, AppendMenu and SetMenuItemBitmaps locate items through Find, either by index or by
 * command id; GetMenuItem reads by index only. Popups inserted into a menu are destroyed with it
 * through DestroyMenu's recursion.
 */
#include "platform/menu.h"

#include <vector>

namespace kst::platform {

struct Menu {
  std::vector<MenuItemInfo> items;
};

namespace {

// Position of the item that `position` names, or -1.
int Find(const Menu& menu, uint32_t position, uint32_t flags) {
  if (flags & kMfByPosition) {
    return position < menu.items.size() ? static_cast<int>(position) : -1;
  }
  for (size_t i = 0; i < menu.items.size(); ++i) {
    if (!(menu.items[i].flags & kMfPopup) && menu.items[i].id == position) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

MenuHandle CreatePopupMenu() { return new Menu; }

bool DestroyMenu(MenuHandle menu) {
  if (!menu) return false;
  for (MenuItemInfo& item : menu->items) {
    if (item.popup) DestroyMenu(item.popup);
  }
  delete menu;
  return true;
}

bool InsertMenu(MenuHandle menu, uint32_t position, uint32_t flags, uintptr_t id_or_popup,
                std::string_view text) {
  if (!menu) return false;
  MenuItemInfo item;
  // kMfByPosition only says how position was meant, so it is not kept on the item.
  item.flags = flags & ~kMfByPosition;
  if (flags & kMfPopup) {
    item.popup = reinterpret_cast<MenuHandle>(id_or_popup);
    // A menu holding itself would make DestroyMenu recurse into the menu it is deleting.
    if (!item.popup || item.popup == menu) return false;
  } else {
    item.id = static_cast<uint32_t>(id_or_popup);
  }
  // Separators keep empty text.
  if (!(flags & kMfSeparator)) item.text = std::string(text);
  int at = Find(*menu, position, flags);
  if (at < 0) {
    // By command an unknown id fails; by position the end appends.
    if (!(flags & kMfByPosition)) return false;
    at = static_cast<int>(menu->items.size());
  }
  menu->items.insert(menu->items.begin() + at, std::move(item));
  return true;
}

bool AppendMenu(MenuHandle menu, uint32_t flags, uintptr_t id_or_popup, std::string_view text) {
  // UINT32_MAX is past every end, so Find fails and InsertMenu appends.
  return InsertMenu(menu, UINT32_MAX, flags | kMfByPosition, id_or_popup, text);
}

bool SetMenuItemBitmaps(MenuHandle menu, uint32_t position, uint32_t flags,
                        const Bitmap* unchecked, const Bitmap* checked) {
  if (!menu) return false;
  const int at = Find(*menu, position, flags);
  if (at < 0) return false;
  (void)checked;  // items of these menus are never checked
  // Only the unchecked bitmap is stored on the item.
  menu->items[static_cast<size_t>(at)].bitmap = unchecked;
  return true;
}

std::string ShownMenuText(std::string_view caption) {
  std::string shown;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') {
      shown += caption[i];
    } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
      shown += '&';
      ++i;
    }
  }
  const size_t first = shown.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  // For example, "  &Open && Save " gives "Open & Save"; a trailing lone "&" is dropped.
  return shown.substr(first, shown.find_last_not_of(" \t") - first + 1);
}

int GetMenuItemCount(MenuHandle menu) { return menu ? static_cast<int>(menu->items.size()) : -1; }

bool GetMenuItem(MenuHandle menu, uint32_t position, MenuItemInfo* out) {
  // Reads by index only; *out receives a copy, and out must not be null.
  if (!menu || position >= menu->items.size()) return false;
  *out = menu->items[position];
  return true;
}

}  // namespace kst::platform
