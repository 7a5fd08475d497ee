/*
 * Decides which submenu commands a selection gets and how they are captioned. Captions come from
 * per-user registry values, with built-in fallbacks when a value is empty. CommandAt maps a verb
 * offset back to its command for InvokeCommand.
 */
#include "kstctrl/menu_commands.h"

#include "core/settings_store.h"
#include "platform/files.h"
#include "securefolder/vxf_file.h"

namespace kst::kstctrl {
namespace {

// A value that reads back empty falls back exactly like a missing one.
std::string CaptionFrom(const char* value, const char* fallback) {
  const std::string text =
      core::ReadRegString(platform::RegRoot::kCurrentUser, core::kSettingsKey, value);
  return text.empty() ? fallback : text;
}

bool IsFolder(const std::string& path) {
  const uint32_t attributes = platform::GetFileAttributes(path);
  return attributes != platform::kInvalidFileAttributes &&
         (attributes & platform::kAttrDirectory) != 0;
}

}  // namespace

// Each command has its own offset, so the search order does not matter; offsets 0 and 2 match none
// and give null.
const MenuCommand* CommandAt(unsigned offset) {
  for (const MenuCommand* c : {&kDecryptCommand, &kScanCommand, &kEncryptCommand, &kDeleteCommand}) {
    if (c->offset == offset) return c;
  }
  return nullptr;
}

std::string TitleCaption() { return CaptionFrom(kTitleCaptionValue, kDefaultTitleCaption); }

std::string Caption(const MenuCommand& command) {
  return CaptionFrom(command.caption_value, command.default_caption);
}

std::vector<const MenuCommand*> CommandsFor(const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  std::vector<const MenuCommand*> commands = {&kScanCommand};
  // A single path exactly three characters long, such as "C:\", is a drive root. Folders get a
  // trailing backslash during Initialize, so "C:\Data\" is longer than that.
  const bool drive_root = paths.size() == 1 && paths[0].size() == 3;
  if (drive_root) return commands;
  commands.push_back(&kEncryptCommand);
  commands.push_back(&kDeleteCommand);
  // The name alone decides for a .vxf name; only other files are opened.
  if (IsFolder(paths[0]) || securefolder::HasVxfMark(paths[0])) commands.push_back(&kDecryptCommand);
  return commands;
}

}  // namespace kst::kstctrl
