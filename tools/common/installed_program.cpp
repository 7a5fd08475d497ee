/*
 * Reads the installation folder stored under HKLM and, when it is set, makes this process report
 * KstApp.exe in that folder as its own executable.
 */
#include "tools/common/installed_program.h"

#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"

namespace kst::tools {

std::string ActAsInstalledProgram() {
  const std::string dir = core::ReadRegString(platform::RegRoot::kLocalMachine, core::kSettingsKey,
                                              core::setting::kDir);
  if (dir.empty()) return {};
  const std::string folder = core::TrimPathEnd(dir);
  core::OverrideExecutablePath(folder + "\\KstApp.exe");
  return folder;
}

}  // namespace kst::tools
