/*
 * Parses and checks the argument lists of kst-reg's commands and turns their failures into
 * messages and exit codes. ParseCommand runs ParseSwitches, which splits the arguments into the
 * switches the named command accepts and plain arguments. It then checks the number of plain
 * arguments and splits the first one into a root and path with ParseKeyArg. ReportError and
 * CheckHivesPresent report registry and hive problems through tools::Fail, naming a hive file when
 * one is at fault. Confirm asks a yes/no question on stdin before a command deletes something or
 * overwrites a file.
 */
#include "tools/kst-reg/command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>

#include "platform/name_case.h"
#include "platform/posix/registry_hive.h"
#include "platform/posix/registry_view.h"
#include "platform/win_error.h"
#include "tools/common/tool_command_line.h"

namespace kst::regtool {
namespace {

using platform::RegRoot;
using platform::reghive::Hive;
using platform::regview::HivesOf;

// reg.exe's own words for a missing key or value; the system's for the rest.
std::string ErrorText(uint32_t code) {
  // Only a missing key or value gets this fixed sentence; every other code is passed to the
  // system's message lookup.
  if (code == platform::kErrorFileNotFound)
    return "The system was unable to find the specified registry key or value.";
  return platform::SystemErrorMessage(code);
}

// The switches `command` takes; false (with *error) for any other.
bool ParseSwitches(const std::vector<std::string>& args, std::string_view command, Switches* out,
                   std::string* error) {
  // These flags decide which switch names are accepted, and one letter can mean different things
  // per command: /s turns on recursion in query but sets the list separator in add.
  const bool query = command == "query";
  const bool add = command == "add";
  const bool del = command == "delete";
  const bool exp = command == "export";
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A switch is a letter or two after "/" or "-"; anything longer, such as
    // a host path "/tmp/out.reg", is an argument.
    const bool is_switch = arg.size() >= 2 && arg.size() <= 3 && (arg[0] == '/' || arg[0] == '-') &&
                           std::all_of(arg.begin() + 1, arg.end(), [](char c) {
                             // The cast to unsigned char keeps isalpha defined for bytes above
                             // 127; "-5" fails this test and so becomes a plain argument.
                             return std::isalpha(static_cast<unsigned char>(c));
                           });
    if (!is_switch) {
      out->positional.push_back(arg);
      continue;
    }
    // Upper-casing makes "/v", "-V" and "/V" the same switch.
    const std::string name = platform::UpperAscii(arg.substr(1));
    // A switch that takes the next argument as its value.
    auto take = [&](std::string* value) {
      // Taking the value advances i, so the value is never read again as a switch; "/d /x" stores
      // "/x" as data.
      if (i + 1 >= args.size()) {
        *error = "/" + name + " needs a value";
        return false;
      }
      *value = args[++i];
      return true;
    };
    bool ok = true;
    if (name == "V" && (query || add || del)) {
      // When the value is missing, has_value_name ends up false and ok is false, so the loop
      // returns at the check below.
      out->has_value_name = ok = take(&out->value_name);
    } else if (name == "VE" && (query || add || del)) {
      out->default_value = true;
    } else if (name == "VA" && del) {
      out->all_values = true;
    } else if (name == "S" && query) {
      out->recursive = true;
    } else if ((name == "S" && add) || (name == "SE" && query)) {
      ok = take(&out->separator);
      // Only a separator the user gives is checked here; the two-character default "\0" never
      // passes through this test.
      if (ok && out->separator.size() != 1) {
        *error = "the separator must be one character";
        return false;
      }
    } else if (name == "F" && (add || del)) {
      out->force = true;
    } else if (name == "Y" && exp) {
      out->force = true;
    } else if (name == "T" && add) {
      out->has_type = ok = take(&out->type);
    } else if (name == "D" && add) {
      out->has_data = ok = take(&out->data);
    } else {
      *error = "unknown switch " + arg;
      return false;
    }
    if (!ok) return false;
  }
  // The bools add up to the number of distinct selectors given, so "/v x /ve" gives 2 and is
  // refused, while "/va /va" counts once.
  if (out->has_value_name + out->default_value + out->all_values > 1) {
    *error = "use only one of /v, /ve and /va";
    return false;
  }
  return true;
}

}  // namespace

// A key given as a bare root shows only the long root name, with no trailing backslash.
std::string KeyArg::Display() const {
  std::string out = platform::RegRootName(root);
  if (!path.empty()) out += "\\" + path;
  return out;
}

// With no backslash, find returns npos and substr(0, npos) is the whole text, so "HKCU" alone
// parses as a root with an empty path.
bool ParseKeyArg(std::string_view text, KeyArg* out) {
  size_t slash = text.find('\\');
  if (!platform::ParseRegRoot(text.substr(0, slash), &out->root)) return false;
  // The path is cleared before the early return so a reused KeyArg does not keep an old path.
  out->path.clear();
  if (slash == std::string_view::npos) return true;
  std::string_view path = text.substr(slash + 1);
  // Only one trailing backslash is dropped: "HKCU\Software\" gives the path "Software".
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  out->path = std::string(path);
  return true;
}

bool ParseCommand(const std::vector<std::string>& args, std::string_view command, size_t positional,
                  Switches* sw, KeyArg* key) {
  std::string complaint;
  // The count is checked first, so positional[0] is read only when the expected number of
  // arguments is there.
  if (ParseSwitches(args, command, sw, &complaint)) {
    if (sw->positional.size() != positional) {
      complaint = "expected " + std::to_string(positional) + " argument(s)";
    } else if (!ParseKeyArg(sw->positional[0], key)) {
      complaint = "unknown root in " + sw->positional[0];
    } else {
      return true;
    }
  }
  // complaint holds either the reason from ParseSwitches or the count or root problem found above.
  tools::UsageError("invalid syntax: " + complaint);
  return false;
}

int ReportError(uint32_t code, RegRoot root) {
  // For a damaged database, each hive behind the root is probed by enumerating the first subkey of
  // that hive's own root (HKCU for the user hive, HKLM otherwise). The first hive that answers
  // kErrorBadDb is named; if none does, a generic message is printed.
  if (code == platform::kErrorBadDb) {
    // Name the damaged file: the only one of the root's hives that fails.
    for (Hive hive : HivesOf(root)) {
      const RegRoot own = hive == Hive::kUser ? RegRoot::kCurrentUser : RegRoot::kLocalMachine;
      std::string name;
      if (platform::RegEnumKey(platform::RootKey(own), 0, &name) == platform::kErrorBadDb) {
        return tools::Fail(platform::reghive::HiveFile(hive) + ": damaged registry hive");
      }
    }
    return tools::Fail("damaged registry hive");
  }
  // Every other failure, including a missing key or value, ends with exit code 1.
  return tools::Fail(ErrorText(code), kExitFailed);
}

// The check stops at the first hive that has a problem. kExitOk is 0, so callers can write "if
// (int code = CheckHivesPresent(...)) return code;".
int CheckHivesPresent(RegRoot root) {
  for (Hive hive : HivesOf(root)) {
    const std::string problem = platform::reghive::HiveFileProblem(hive);
    if (!problem.empty()) {
      return tools::Fail(platform::reghive::HiveFile(hive) + ": " + problem);
    }
  }
  return kExitOk;
}

bool Confirm(const std::string& question) {
  std::printf("%s (Yes/No)? ", question.c_str());
  // The prompt has no newline, so it is flushed to appear before getline blocks.
  std::fflush(stdout);
  std::string answer;
  // End of input or an empty line counts as no, and any answer whose first letter is y or Y counts
  // as yes, "yep" included.
  bool yes = static_cast<bool>(std::getline(std::cin, answer)) && !answer.empty() &&
             (answer[0] == 'y' || answer[0] == 'Y');
  if (!yes) std::printf("\nThe operation was cancelled by the user.\n");
  return yes;
}

}  // namespace kst::regtool
