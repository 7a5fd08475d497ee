// The command line of kst-reg: a key argument and reg.exe-style switches.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace kst::regtool {

// Exit codes: 0 done; 1 the key or value is not there, the registry refused
// or the user said no; 2 a bad command line, or a prefix or hive that cannot
// be used.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitError = 2;

// "HKCU\Software\X" split into its root and path.
struct KeyArg {
  platform::RegRoot root = platform::RegRoot::kCurrentUser;
  std::string path;  // without leading or trailing "\"
  // Full name as output shows it: the long root name, then the path.
  std::string Display() const;
};
bool ParseKeyArg(std::string_view text, KeyArg* out);

// Switches start with "/" or "-" and are matched without case.
struct Switches {
  std::vector<std::string> positional;
  bool has_value_name = false;  // /v
  std::string value_name;
  bool default_value = false;  // /ve
  bool all_values = false;     // /va
  bool recursive = false;      // /s in query
  bool force = false;          // /f, and /y of export
  bool has_type = false;       // /t
  std::string type;
  bool has_data = false;  // /d
  std::string data;
  std::string separator = "\\0";  // /s in add, /se in query
};
// Parses what follows the command word: `positional` plain arguments, the
// first a key, and the switches `command` takes. On a syntax error prints it
// and returns false (the tool then ends with kExitError).
bool ParseCommand(const std::vector<std::string>& args, std::string_view command, size_t positional,
                  Switches* sw, KeyArg* key);

// Prints a registry call's failure and returns the exit code:
// damaged hives (naming the file) end with 2, everything else with 1.
int ReportError(uint32_t code, platform::RegRoot root);
// Exit 2 with the file named when a hive of `root` is missing or damaged.
int CheckHivesPresent(platform::RegRoot root);

// Asks on stdin; true for an answer that starts with y.
bool Confirm(const std::string& question);

// The commands; args are what follows the command word.
int QueryCommand(const std::vector<std::string>& args);
int AddCommand(const std::vector<std::string>& args);
int DeleteCommand(const std::vector<std::string>& args);
int ExportCommand(const std::vector<std::string>& args);

}  // namespace kst::regtool
