// kst-reg: reads and writes the registry of a machine prefix from the shell,
// in the manner of reg.exe (query, add, delete, export).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/name_case.h"
#include "tools/kst-reg/command_line.h"
#include "tools/common/prefix_option.h"

namespace {

constexpr char kUsage[] =
    "usage: kst-reg [--prefix DIR] query KEY [/v NAME | /ve] [/s] [/se C]\n"
    "       kst-reg [--prefix DIR] add KEY [/v NAME | /ve] [/t TYPE] [/s C] [/d DATA] [/f]\n"
    "       kst-reg [--prefix DIR] delete KEY [/v NAME | /ve | /va] [/f]\n"
    "       kst-reg [--prefix DIR] export KEY FILE [/y]\n"
    "KEY is ROOT\\subkey with ROOT one of HKLM HKCU HKCR (or their long names).\n"
    "TYPE is REG_SZ (default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD,\n"
    "REG_BINARY or REG_NONE. The prefix is KESTREL_PREFIX or the one found.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace kst::regtool;
  std::vector<std::string> args(argv + 1, argv + argc);
  kst::tools::TakePrefixOption(&args);
  if (args.empty() || args[0] == "/?" || args[0] == "-h" || args[0] == "--help") {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? kExitFailed : kExitOk;
  }
  const std::string command = kst::platform::UpperAscii(args[0]);
  args.erase(args.begin());

  std::string error;
  if (!kst::platform::LoadMachine(&error)) {
    std::fprintf(stderr, "kst-reg: %s\n", error.c_str());
    return kExitPrefix;
  }
  if (command == "QUERY") return QueryCommand(args);
  if (command == "ADD") return AddCommand(args);
  if (command == "DELETE") return DeleteCommand(args);
  if (command == "EXPORT") return ExportCommand(args);
  std::fprintf(stderr, "ERROR: Invalid syntax. Unknown operation %s\n%s", command.c_str(), kUsage);
  return kExitFailed;
}
