// The command line that every program of the suite shares:
//   -h, --help      the help on standard output, exit 0
//   --version       one line with the name and build, exit 0
//   --prefix DIR    (or --prefix=DIR) before or after the command: the
//                   machine prefix in force
//   an error        one line "<tool>: <message>" on standard error, exit 2
// Arguments after "--" are never taken as options: StartTool, TakeOption and
// TakeFlag leave them alone and EndOptions drops the "--". The build turns
// each tool's --help into its manual page, so the help is the whole manual.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kst::tools {

inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 2;

struct ToolHelp {
  std::string_view name;      // as typed: "kst-reg", "explorer.exe"
  std::string_view synopsis;  // one form per line, each without the name
  std::string_view purpose;   // one sentence, the manual page's NAME line
  std::string_view body;      // commands, options and notes, already laid out
  // "  N  meaning" lines; empty: 0 done, 2 an error.
  std::string_view exit_status = {};
  // False for a tool that works on host paths only (it still accepts and
  // ignores --prefix, so scripts can pass it to every tool).
  bool uses_prefix = true;
};

// The --help text: Usage lines, purpose, body, common options, exit status.
std::string HelpText(const ToolHelp& help);

// "<name> (Kestrel) build N".
std::string VersionText(std::string_view name);

// Call first in main: takes the common options out of argv into *args (the
// rest, in order) and makes --prefix the prefix in force. Returns the exit
// code when the tool is done already (help or version printed, or a common
// option misused and reported), else nullopt.
std::optional<int> StartTool(const ToolHelp& help, int argc, char** argv,
                             std::vector<std::string>* args);

// StartTool for a tool with no options of its own: one left over is a
// usage error, and *args holds operands only.
std::optional<int> StartToolOperands(const ToolHelp& help, int argc, char** argv,
                                     std::vector<std::string>* args);

// StartToolOperands for a tool that runs a command ("list", "make" ...) in the
// machine prefix in force: a missing command is a usage error, a prefix that
// cannot be loaded an error, and *args starts with the command.
std::optional<int> StartMachineCommand(const ToolHelp& help, int argc, char** argv,
                                       std::vector<std::string>* args);

// Prints "<tool>: <message>" as one line on standard error (line breaks in
// the message become blanks) and returns `exit_code`.
int Fail(std::string_view message, int exit_code = kExitError);

// Fail() with a pointer to the help: for a command line that is not right.
int UsageError(std::string_view message);

// Removes every "--name VALUE" and "--name=VALUE" from *args and keeps the
// last value in *value. False, with *error, when one has no value.
bool TakeOption(std::vector<std::string>* args, std::string_view name, std::string* value,
                std::string* error);

// TakeOption for an option that may come more than once: every value, in order.
bool TakeOptionValues(std::vector<std::string>* args, std::string_view name,
                      std::vector<std::string>* values, std::string* error);

// Removes every "--name" from *args; true when there was one.
bool TakeFlag(std::vector<std::string>* args, std::string_view name);

// Call once the tool has taken its own options: false, with the first one
// left that looks like an option ("-x", "--name") in *unknown, or true with
// the "--" removed so that *args holds operands only.
bool EndOptions(std::vector<std::string>* args, std::string* unknown);

}  // namespace kst::tools
