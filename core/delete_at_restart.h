// Deleting a file that is in use at the next restart.
#pragma once

#include <string_view>

namespace kst::core {

// Schedules `file` (in `folder`) for deletion at the next restart. NT: the
// file is moved to a "tmp" name in its folder that is registered for delayed
// deletion, or registered under its own name when it cannot be moved.
// Windows 9x: a "NUL=<short path>" line opens the [rename] section of
// WININIT.INI, ahead of the entries the section already had. True on success.
bool DeleteAtNextRestart(std::string_view file, std::string_view folder);

}  // namespace kst::core
