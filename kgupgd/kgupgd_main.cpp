// Kgupgd.exe: completes an in-place upgrade from the installation folder's
// "kgupgrade" folder and starts the main program again. No window, no
// arguments, always exit code 0 once it runs.
#include <string>
#include <vector>

#include "kgupgd/upgrade.h"
#include "platform/processes.h"
#include "tools/common/tool_command_line.h"

namespace {

constexpr kst::tools::ToolHelp kHelp = {
    .name = "Kgupgd.exe",
    .synopsis = "",
    .purpose = "Completes an upgrade of the installed suite and starts it again.",
    .body =
        "Run from its own folder kgupgrade inside the installation folder, where\n"
        "the update put it with the new files: waits 5 seconds, moves everything\n"
        "of kgupgrade up into the installation folder and starts KstApp.exe login.\n"
        "Anywhere else it does nothing. The update starts it; arguments are\n"
        "ignored.\n",
    .exit_status =
        "  0  done, or nothing to do\n"
        "  2  a common option misused (--prefix without a folder)\n",
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  if (auto done = kst::tools::StartTool(kHelp, argc, argv, &args)) return *done;
  kst::kgupgd::RunUpgrade(kst::platform::OwnModulePath());
  return 0;
}
