// Removing the suite from the machine, and deleting files that are in use at
// the next restart.
#pragma once

#include <string_view>

#include "app/application.h"

namespace kst::app {

// Program files of the installation folder, in the order they are deleted.
extern const char* const kUninstallFiles[37];

// The whole uninstall: registry, shortcuts, files, folders, the restart or
// log-off request when agreed, and the program's own executable last.
void UninstallSuite(const Application& app);

// Schedules `file` (in `folder`) for deletion at the next restart. NT: the
// file is moved to a "tmp" name in its folder that is registered for delayed
// deletion. Windows 9x: a "NUL=<short path>" line opens the [rename] section
// of WININIT.INI, ahead of the entries the section already had. True on
// success.
bool DeleteAtNextRestart(std::string_view file, std::string_view folder);

}  // namespace kst::app
