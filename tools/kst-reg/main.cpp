// kst-reg: reads and writes the registry of a machine prefix from the shell,
// in the manner of reg.exe (query, add, delete, export).
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/name_case.h"
#include "tools/common/tool_command_line.h"
#include "tools/kst-reg/command_line.h"
#include "tools/common/guarded_main.h"

namespace {

// Help text passed to StartTool. Its exit-status lines follow kExitOk, kExitFailed and kExitError,
// and its synopsis should list the same switches that ParseSwitches accepts for each command.
constexpr kst::tools::ToolHelp kHelp = {
    .name = "kst-reg",
    .synopsis =
        "query KEY [/v NAME | /ve] [/s] [/se C]\n"
        "add KEY [/v NAME | /ve] [/t TYPE] [/s C] [/d DATA] [/f]\n"
        "delete KEY [/v NAME | /ve | /va] [/f]\n"
        "export KEY FILE [/y]",
    .purpose = "Reads and writes the registry of a machine prefix.",
    .body =
        "Commands (the command word is matched without case):\n"
        "  query   print a key's values and subkeys (/s: the whole tree), or one\n"
        "          value (/v NAME, /ve the default value)\n"
        "  add     make the key and set one value; asks before replacing a value\n"
        "          unless /f is given\n"
        "  delete  remove a value (/v, /ve), all values (/va) or the whole key;\n"
        "          asks unless /f is given\n"
        "  export  write the key's tree as a .reg file to the host path FILE;\n"
        "          asks before replacing FILE unless /y is given\n"
        "\n"
        "KEY is ROOT\\subkey with ROOT one of HKLM, HKCU and HKCR (or their long\n"
        "names). TYPE is REG_SZ (the default), REG_EXPAND_SZ, REG_MULTI_SZ,\n"
        "REG_DWORD, REG_QWORD, REG_BINARY or REG_NONE. REG_MULTI_SZ data separates\n"
        "its strings with \\0 or the character given by /s (query: /se).\n"
        "Switches start with / or - and are matched without case.\n",
    .exit_status =
        "  0  done\n"
        "  1  the key or value is not there, the registry refused, or the\n"
        "     question was answered no\n"
        "  2  a bad command line, or a prefix or hive that cannot be used\n",
};

}  // namespace

static int ToolMain(int argc, char** argv) {
  using namespace kst::regtool;
  std::vector<std::string> args;
  // When StartTool returns a value, the tool ends with that code; otherwise args holds the
  // arguments that follow the tool name.
  if (auto done = kst::tools::StartTool(kHelp, argc, argv, &args)) return *done;
  if (args.empty()) return kst::tools::UsageError("a command is needed");
  // The command word is compared upper-cased, so "query", "Query" and "QUERY" all match, while the
  // error message quotes the word as typed.
  const std::string command = kst::platform::UpperAscii(args[0]);
  if (command != "QUERY" && command != "ADD" && command != "DELETE" && command != "EXPORT")
    return kst::tools::UsageError("unknown command " + args[0]);
  // The command word is removed so each command parses only its own arguments.
  args.erase(args.begin());

  std::string error;
  // The machine is loaded only after the command word is known to be valid, so a mistyped command
  // fails without touching the prefix.
  if (!kst::platform::LoadMachine(&error)) return kst::tools::Fail(error);
  if (command == "QUERY") return QueryCommand(args);
  if (command == "ADD") return AddCommand(args);
  if (command == "DELETE") return DeleteCommand(args);
  // Only EXPORT can reach this line, because the check above rejected every other word.
  return ExportCommand(args);
}

int main(int argc, char** argv) {
  return kst::tools::GuardedMain("kst-reg", ToolMain, argc, argv);
}
