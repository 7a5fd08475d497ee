/*
 * Hosts shell context-menu handlers: HKCR keys for the first item's kinds yield CLSIDs, each
 * handler is created through COM, initialised with a data object of the whole selection and asked
 * to add its items to one popup menu. Each handler gets a contiguous block of command ids from
 * kFirstHandlerId, and Invoke maps a caption to its id, then to the owning handler and its
 * relative verb.
 */
#include "tools/explorer/context_menu_host.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/name_case.h"
#include "platform/registry.h"

namespace kst::explorer {
namespace {

using namespace platform;

// Ids the shell keeps for its own items stay below this.
constexpr uint32_t kFirstHandlerId = 0x7000;
// Passed to every handler as the last id it may use, keeping handler ids within 0x7000..0x7FFF.
constexpr uint32_t kLastHandlerId = 0x7FFF;

std::vector<std::string> KindsOf(const std::string& path) {
  if (path.size() == 3 && path[1] == ':' && path[2] == '\\') return {"Drive", "Folder"};
  const uint32_t attributes = GetFileAttributes(path);
  if (attributes != kInvalidFileAttributes && (attributes & kAttrDirectory))
    return {"Directory", "Folder", "AllFilesystemObjects"};
  // Files get "*" first, then the type named by the extension key's default value, then
  // AllFilesystemObjects; e.g. "a.txt.vxf" looks up ".vxf", while a dot before the last backslash
  // is not an extension.
  std::vector<std::string> kinds = {"*"};
  const size_t slash = path.find_last_of('\\');
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    RegKey key;
    RegValue value;
    std::string file_type;
    if (RegOpenKey(RootKey(RegRoot::kClassesRoot), path.substr(dot), kKeyQueryValue, &key) == 0 &&
        RegQueryValue(key, "", &value) == 0 && RegValueAsString(value, &file_type) &&
        !file_type.empty()) {
      kinds.push_back(file_type);
    }
  }
  kinds.push_back("AllFilesystemObjects");
  return kinds;
}

void Describe(MenuHandle menu, int depth, std::string* out) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    MenuItemInfo item;
    GetMenuItem(menu, static_cast<uint32_t>(i), &item);
    out->append(static_cast<size_t>(depth) * 4, ' ');
    if (item.flags & kMfSeparator) {
      *out += "----------\n";
      continue;
    }
    *out += ShownMenuText(item.text) + "\n";
    if (item.flags & kMfPopup) Describe(item.popup, depth + 1, out);
  }
}

// The command id of the item shown as `caption`, searching popups too.
bool FindCommand(MenuHandle menu, std::string_view caption, uint32_t* id) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    MenuItemInfo item;
    GetMenuItem(menu, static_cast<uint32_t>(i), &item);
    if (item.flags & kMfSeparator) continue;
    if (item.flags & kMfPopup) {
      // Depth-first: the first match in menu order wins, and popup captions themselves are never
      // matched.
      if (FindCommand(item.popup, caption, id)) return true;
    } else if (NamesEqualNoCase(ShownMenuText(item.text), caption)) {
      *id = item.id;
      return true;
    }
  }
  return false;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Kinds are visited in KindsOf order and a CLSID already found is skipped, so a handler registered
// under several kinds appears once, at its first position.
std::vector<Guid> ContextMenuHandlersFor(const std::string& path) {
  std::vector<Guid> found;
  for (const std::string& kind : KindsOf(path)) {
    RegKey handlers;
    if (RegOpenKey(RootKey(RegRoot::kClassesRoot), kind + "\\" + kContextMenuHandlersKey, kKeyRead,
                   &handlers) != 0) {
      continue;
    }
    std::string name;
    // Enumerates subkeys until RegEnumKey fails; a subkey with neither a parseable default value
    // nor a GUID name is skipped.
    for (uint32_t i = 0; RegEnumKey(handlers, i, &name) == 0; ++i) {
      RegKey key;
      RegValue value;
      std::string text;
      if (RegOpenKey(handlers, name, kKeyQueryValue, &key) == 0 && RegQueryValue(key, "", &value) == 0)
        RegValueAsString(value, &text);
      // The CLSID is the default value, or the key's own name.
      Guid clsid;
      if (!ParseGuid(text, &clsid) && !ParseGuid(name, &clsid)) continue;
      bool seen = false;
      for (const Guid& g : found) seen = seen || g == clsid;
      if (!seen) found.push_back(clsid);
    }
  }
  return found;
}

ShellContextMenu::~ShellContextMenu() {
  // Handlers are released before the menu is destroyed and before CoFreeUnusedLibraries, so their
  // libraries are no longer in use when it runs.
  handlers_.clear();
  if (menu_) DestroyMenu(menu_);
  CoFreeUnusedLibraries();
}

void ShellContextMenu::Build(const std::vector<std::string>& paths) {
  if (!menu_) menu_ = CreatePopupMenu();
  if (paths.empty()) return;
  ComPtr<IDataObject> data = MakeFileListDataObject(paths);
  uint32_t next_id = kFirstHandlerId;
  // Only the first path's kind chooses the handlers; every path goes into the data object.
  const std::vector<Guid> registered = ContextMenuHandlersFor(paths.front());
  any_registered_ = !registered.empty();
  for (const Guid& clsid : registered) {
    ComPtr<IShellExtInit> init;
    if (const HResult hr = CreateInstance(clsid, &init); Failed(hr)) {
      char code[16];
      std::snprintf(code, sizeof code, "0x%08X", static_cast<uint32_t>(hr));
      load_failures_.push_back("the handler " + GuidToString(clsid) + " cannot be loaded (" + code +
                               "); is its library registered?");
      continue;
    }
    if (Failed(init->Initialize(nullptr, data.get(), nullptr))) continue;
    ComPtr<IContextMenu> menu;
    if (Failed(init.As(&menu))) continue;
    const HResult hr = menu->QueryContextMenu(
        menu_, static_cast<uint32_t>(GetMenuItemCount(menu_)), next_id, kLastHandlerId, kCmfNormal);
    if (Failed(hr)) continue;
    // The low 16 bits count the ids the handler took; e.g. a handler starting at 0x7000 that adds
    // three items returns 3, so the next starts at 0x7003.
    const uint32_t used = static_cast<uint32_t>(hr) & 0xFFFF;
    handlers_.push_back({menu, next_id, used});
    next_id += used;
  }
}

std::string ShellContextMenu::Describe() const {
  std::string out;
  if (menu_) kst::explorer::Describe(menu_, 0, &out);
  return out;
}

std::vector<std::string> ShellContextMenu::EmptyMenuReasons() const {
  if (menu_ && GetMenuItemCount(menu_) > 0) return {};
  // With handlers registered, the reasons are load failures only, and there are none if every
  // handler loaded but added nothing.
  if (!any_registered_) return {"no context-menu handler is registered for this item"};
  return load_failures_;
}

bool ShellContextMenu::Invoke(std::string_view caption, std::string* error) {
  uint32_t id = 0;
  if (!menu_ || !FindCommand(menu_, Trim(caption), &id)) {
    *error = "the menu has no command \"" + std::string(caption) + "\"";
    if (const auto reasons = EmptyMenuReasons(); !reasons.empty()) *error += " (" + reasons[0] + ")";
    return false;
  }
  for (const Handler& handler : handlers_) {
    // A handler owns [first_id, first_id + id_count); e.g. first_id 0x7000 with id_count 3 owns
    // 0x7000 to 0x7002, and id 0x7002 becomes verb 2.
    if (id < handler.first_id || id >= handler.first_id + handler.id_count) continue;
    InvokeCommandInfo info;
    info.verb = MakeIntResource(static_cast<uint16_t>(id - handler.first_id));
    const HResult hr = handler.menu->InvokeCommand(&info);
    if (Failed(hr)) {
      char code[16];
      std::snprintf(code, sizeof code, "0x%08X", static_cast<uint32_t>(hr));
      *error = "\"" + std::string(caption) + "\" failed (" + code + ")";
      return false;
    }
    return true;
  }
  *error = "no handler owns \"" + std::string(caption) + "\"";
  return false;
}

}  // namespace kst::explorer
