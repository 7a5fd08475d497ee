// Handing the selection to the main program: the value text and its
// writing, with the activity time stamped after it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kstctrl/menu_commands.h"

namespace kst::kstctrl {

struct HandOffForm {
  bool short_names = false;         // Shift: each path in its 8.3 form
  bool doubled_backslashes = false;  // Ctrl: every "\" written twice
};

// The paths in order, separated by "|". Nullopt, with a log line, when a
// path holds "|" itself: the main program would split it into other paths.
// A path without a short form (it no longer exists) travels as it is.
std::optional<std::string> HandOffText(const std::vector<std::string>& paths, HandOffForm form);

// Sets the command's value under HKCU\Software\Quillon\kstguard (making the
// key) and then "atime" to the current time. A failed write shows the
// system's text for the error in a "Warning!" box and returns false.
bool WriteHandOff(const MenuCommand& command, const std::string& text);

}  // namespace kst::kstctrl
