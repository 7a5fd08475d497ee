// What the upgrade helper does: from its own folder "kgupgrade" inside the
// installation folder, move everything up and start the main program.
#pragma once

#include <string>
#include <string_view>

namespace kst::kgupgd {

inline constexpr unsigned kStartDelayMs = 5'000;

struct UpgradePlan {
  std::string own_folder;      // without a trailing backslash
  std::string install_folder;  // with a trailing backslash
  std::string main_program;    // install folder + "KstApp.exe"
};

// The folders for a helper at `module_path`; false when its folder's base
// name (before the last dot) is not "kgupgrade", without case.
bool PlanUpgrade(std::string_view module_path, UpgradePlan* plan);

// Waits, moves the upgrade into place and starts "<main program> login".
// Does nothing when the plan fails or no main program file is there.
// Returns whether the main program was started.
bool RunUpgrade(std::string_view module_path);

}  // namespace kst::kgupgd
