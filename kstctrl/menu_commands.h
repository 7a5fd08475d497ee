// The commands of the "Kestrel" submenu: command offsets, captions, the
// hand-off value each writes, and its bitmap.
#pragma once

#include <string>
#include <vector>

#include "core/setting_names.h"

namespace kst::kstctrl {

struct MenuCommand {
  unsigned offset;              // added to the shell's first command id
  const char* caption_value;    // per-user value with a translated caption
  const char* default_caption;  // (the defaults begin with a space)
  const char* hand_off_value;   // where InvokeCommand writes the selection
  int bitmap_id;
};

inline constexpr MenuCommand kDecryptCommand{1, core::setting::kCtrlMenu2,
                                             " &Decrypt with Secure Folder",
                                             core::setting::kDenLine, 207};
inline constexpr MenuCommand kScanCommand{3, core::setting::kCtrlMenu3, " &Scan with Kestrel",
                                          core::setting::kScanLine, 212};
inline constexpr MenuCommand kEncryptCommand{4, core::setting::kCtrlMenu4, " &Encrypt As *.exe",
                                             core::setting::kExeLine, 208};
inline constexpr MenuCommand kDeleteCommand{5, core::setting::kCtrlMenu5, " Securely &Delete",
                                            core::setting::kDelLine, 206};

inline constexpr const char* kTitleCaptionValue = core::setting::kCtrlMenu1;
inline constexpr const char* kDefaultTitleCaption = "Kestrel";

// Command ids reserved by the menu: offsets 0 to 5.
inline constexpr unsigned kReservedCommandIds = 6;

// The command at an offset; null for offsets without one (0 and 2).
const MenuCommand* CommandAt(unsigned offset);

// The caption in force: the per-user value when it exists and is not empty,
// else the default.
std::string TitleCaption();
std::string Caption(const MenuCommand& command);

// The commands the submenu shows for a selection, in menu order: scan;
// unless the selection is one drive root, encrypt and securely delete, and
// decrypt when the first item is a folder or a .vxf file.
std::vector<const MenuCommand*> CommandsFor(const std::vector<std::string>& paths);

}  // namespace kst::kstctrl
