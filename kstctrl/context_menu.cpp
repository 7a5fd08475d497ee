/*
 * Gives the shell its context-menu handler. Initialize records the selected paths,
 * QueryContextMenu builds the submenu from them, and InvokeCommand hands the chosen command's
 * selection to the main program. paths_ and cut_paths_ carry the selection from one call to the
 * next.
 */
#include "kstctrl/context_menu.h"

#include "core/log.h"
#include "kstctrl/hand_off.h"
#include "kstctrl/menu_bitmaps.h"
#include "kstctrl/menu_commands.h"
#include "platform/files.h"
#include "platform/key_state.h"

namespace kst::kstctrl {

using namespace platform;

// Both lists are emptied first, so a failed Initialize leaves no selection from an earlier one.
HResult ContextMenu::Initialize(const void*, IDataObject* data, const RegKey*) {
  paths_.clear();
  cut_paths_.clear();
  if (!data) return kEFail;
  FormatEtc format;
  format.format = kCfHdrop;
  StgMedium medium;
  if (Failed(data->GetData(format, &medium))) return kEFail;
  // Asking with the count index returns the number of dropped files, not a path.
  const uint32_t count = DragQueryFile(medium.global, kDragQueryCount, nullptr, 0);
  for (uint32_t i = 0; i < count; ++i) {
    char buffer[kPathBuffer];
    const uint32_t copied = DragQueryFile(medium.global, i, buffer, kPathBuffer);
    std::string path(buffer, copied);
    // With a null buffer the query returns the full length, so a path that is 300 characters long
    // but copied as 259 is recorded as cut short.
    if (DragQueryFile(medium.global, i, nullptr, 0) != copied) cut_paths_.push_back(path);
    const uint32_t attributes = GetFileAttributes(path);
    // "C:\Data" becomes "C:\Data\". A drive root such as "C:\" already ends in a backslash and
    // stays three characters long, which is what CommandsFor tests for.
    if (attributes != kInvalidFileAttributes && (attributes & kAttrDirectory) && !path.empty() &&
        path.back() != '\\') {
      path += '\\';
    }
    paths_.push_back(std::move(path));
  }
  ReleaseStgMedium(&medium);
  return paths_.empty() ? kEFail : kSOk;
}

HResult ContextMenu::QueryContextMenu(MenuHandle menu, uint32_t index, uint32_t first_id,
                                      uint32_t last_id, uint32_t) {
  // A shell that leaves too few ids would get commands it cannot tell apart.
  if (last_id < first_id || last_id - first_id < kReservedCommandIds - 1) return SuccessCode(0);
  MenuHandle popup = CreatePopupMenu();
  for (const MenuCommand* command : CommandsFor(paths_)) {
    // The id is first_id plus the offset, so the verb InvokeCommand receives is the offset that
    // CommandAt looks up.
    const uint32_t id = first_id + command->offset;
    AppendMenu(popup, kMfString, id, Caption(*command));
    const Bitmap* bitmap = MenuBitmap(command->bitmap_id);
    SetMenuItemBitmaps(popup, id, kMfByCommand, bitmap, bitmap);
  }
  InsertMenu(menu, index, kMfByPosition | kMfSeparator, 0, {});
  InsertMenu(menu, index + 1, kMfByPosition | kMfPopup, reinterpret_cast<uintptr_t>(popup),
             TitleCaption());
  InsertMenu(menu, index + 2, kMfByPosition | kMfSeparator, 0, {});
  // Six ids are claimed even when fewer commands are shown, keeping every offset inside the
  // reserved range.
  return SuccessCode(kReservedCommandIds);
}

HResult ContextMenu::InvokeCommand(const InvokeCommandInfo* info) {
  // Only numeric verbs are handled. A string verb or an empty selection returns success without
  // doing anything.
  if (!info || !IsIntResource(info->verb) || paths_.empty()) return kSOk;
  const MenuCommand* command = CommandAt(static_cast<unsigned>(reinterpret_cast<uintptr_t>(info->verb)));
  if (!command) return kSOk;
  HandOffForm form;
  // The high bit of the key state means the key is held down while the command is chosen.
  form.doubled_backslashes = (GetKeyState(kVkControl) & 0x8000) != 0;
  form.short_names = (GetKeyState(kVkShift) & 0x8000) != 0;
  // A cut path names some other file; handing it on could destroy that one.
  for (const std::string& cut : cut_paths_) {
    core::LogLine("Can't hand off[%s] .\n the path is longer than %u characters", cut.c_str(),
                 kPathBuffer - 1);
  }
  // Every cut path is logged first, and then the whole hand-off is refused, not just those paths.
  if (!cut_paths_.empty()) return kEFail;
  const auto text = HandOffText(paths_, form);
  if (!text) return kEFail;
  WriteHandOff(*command, *text);
  return kSOk;
}

// Leaves an empty string for every query, so the shell shows no help text.
HResult ContextMenu::GetCommandString(uintptr_t, uint32_t, uint32_t*, char* name, uint32_t size) {
  if (name && size > 0) name[0] = '\0';
  return kSOk;
}

}  // namespace kst::kstctrl
