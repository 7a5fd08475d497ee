// Removing the suite from the machine.
#pragma once

#include <string_view>

#include "app/application.h"

namespace kst::app {

// Program files of the installation folder, in the order they are deleted.
extern const char* const kUninstallFiles[37];

// The whole uninstall: registry, shortcuts, files, folders, the restart or
// log-off request when agreed, and the program's own executable last.
void UninstallSuite(const Application& app);

}  // namespace kst::app
