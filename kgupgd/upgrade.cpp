/*
 * Works out, from the helper's own path alone, where the upgrade lies and where it goes, then puts
 * it in place and starts the main program again. PlanUpgrade only takes strings apart and touches
 * no disk. RunUpgrade waits first, checks that the main program exists as a file, moves the tree
 * with MoveTree and then launches the program.
 */
#include "kgupgd/upgrade.h"

#include "core/paths.h"
#include "kgupgd/move_tree.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/name_case.h"
#include "platform/shell.h"

namespace kst::kgupgd {
// For "C:\Kst\kgupgrade\Kgupgd.exe", own is "C:\Kst\kgupgrade" and last is "kgupgrade". Its base
// is the whole name, because with no dot find_last_of gives npos and substr keeps everything.
// install_folder is "C:\Kst\".
bool PlanUpgrade(std::string_view module_path, UpgradePlan* plan) {
  const size_t file_slash = module_path.find_last_of('\\');
  if (file_slash == std::string_view::npos) return false;
  const std::string own = core::TrimPathEnd(module_path.substr(0, file_slash));
  const size_t slash = own.find_last_of('\\');
  if (slash == std::string::npos) return false;
  const std::string last = own.substr(slash + 1);
  const std::string base = last.substr(0, last.find_last_of('.'));
  if (!platform::EqualNoCaseAscii(base, "kgupgrade")) return false;
  plan->own_folder = own;
  plan->install_folder = own.substr(0, slash + 1);
  plan->main_program = plan->install_folder + "KstApp.exe";
  return true;
}

bool RunUpgrade(std::string_view module_path) {
  // The wait comes before the plan, so a helper started from any other folder also sleeps before
  // it returns.
  platform::CurrentClock().SleepMs(kStartDelayMs);
  UpgradePlan plan;
  if (!PlanUpgrade(module_path, &plan)) return false;
  const uint32_t attributes = platform::GetFileAttributes(plan.main_program);
  if (attributes == platform::kInvalidFileAttributes || (attributes & platform::kAttrDirectory)) {
    return false;
  }
  // MoveTree's result is not checked: files left for the next restart do not stop the launch.
  MoveTree(plan.own_folder, plan.install_folder);
  // WinExec reports success with a value above 31.
  return platform::WinExec(plan.main_program + " login", platform::kSwShowNormal) > 31;
}

}  // namespace kst::kgupgd
