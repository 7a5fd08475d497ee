// Securely Delete: confirmation, then overwriting and deleting the chosen
// files and folders in order, stopping at the first one that survives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog.h"
#include "ui/event_loop.h"

namespace kst::clean {

// Confirmation dialogs and their controls.
inline constexpr char kConfirmManyDialog[] = "1151";
inline constexpr char kReconfirmManyDialog[] = "1150";
inline constexpr char kConfirmOneDialog[] = "1152";
inline constexpr char kReconfirmOneDialog[] = "1153";
inline constexpr int kRadioNo = 1140;
inline constexpr int kRadioYes = 1141;

// The first question for `paths` (1151 for several, 1152 for one) and the
// second (1150 or 1153).
ui::DialogRequest FirstConfirmation(const std::vector<std::string>& paths);
ui::DialogRequest SecondConfirmation(const std::vector<std::string>& paths);

// Asks (the system-file warning when one is involved, then both
// confirmations) and deletes: files are shredded, folders have their files
// shredded and are then removed. Stops with a sharing-violation message at
// the first path that is still there; missing paths are logged and skipped.
// False when there is no path or the user declined; true once deletion ran.
bool SecurelyDelete(const std::vector<std::string>& paths, ui::WindowHandle owner);

// Shreds every file of a folder tree, then removes the tree; a link inside
// is dropped, never followed. True when nothing is left at the path.
bool ShredFolderTree(std::string_view path);

}  // namespace kst::clean
