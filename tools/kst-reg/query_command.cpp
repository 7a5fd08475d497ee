// kst-reg query KEY [/v name | /ve] [/s] [/se c]: the values and subkeys of
// a key in reg.exe's layout.
#include <cstdio>

#include "platform/registry.h"
#include "platform/win_error.h"
#include "tools/kst-reg/command_line.h"
#include "tools/kst-reg/value_text.h"

namespace kst::regtool {
namespace {

using platform::RegKey;
using platform::RegValue;

void PrintValue(const RegValue& value, const std::string& separator) {
  std::printf("    %s    %s    %s\n", value.name.empty() ? "(Default)" : value.name.c_str(),
              TypeName(value.type).c_str(), DisplayData(value, separator).c_str());
}

struct Query {
  const Switches& sw;
  int matches = 0;

  // Prints one key (and with /s everything below it); 0 or a Win32 code.
  uint32_t Key(const RegKey& key, const std::string& display) {
    std::vector<std::string> subkeys;
    std::string name;
    uint32_t error = 0;
    for (uint32_t i = 0; (error = platform::RegEnumKey(key, i, &name)) == 0; ++i)
      subkeys.push_back(name);
    if (error != platform::kErrorNoMoreItems) return error;

    if (sw.has_value_name || sw.default_value) {
      RegValue value;
      error = platform::RegQueryValue(key, sw.default_value ? "" : sw.value_name, &value);
      if (error == 0) {
        std::printf("\n%s\n", display.c_str());
        PrintValue(value, sw.separator);
        ++matches;
      } else if (error != platform::kErrorFileNotFound) {
        return error;
      }
    } else {
      std::printf("\n%s\n", display.c_str());
      RegValue value;
      for (uint32_t i = 0; (error = platform::RegEnumValue(key, i, &value)) == 0; ++i) {
        PrintValue(value, sw.separator);
        ++matches;
      }
      if (error != platform::kErrorNoMoreItems) return error;
      if (!sw.recursive) {
        if (!subkeys.empty()) std::printf("\n");
        for (const std::string& sub : subkeys)
          std::printf("%s\\%s\n", display.c_str(), sub.c_str());
      }
    }
    if (!sw.recursive) return 0;
    for (const std::string& sub : subkeys) {
      RegKey child;
      error = platform::RegOpenKey(key, sub, platform::kKeyRead, &child);
      if (error == platform::kErrorFileNotFound) continue;  // deleted meanwhile
      if (!error) error = Key(child, display + "\\" + sub);
      if (error) return error;
    }
    return 0;
  }
};

}  // namespace

int QueryCommand(const std::vector<std::string>& args) {
  Switches sw;
  std::string complaint;
  KeyArg arg;
  if (!ParseSwitches(args, "query", &sw, &complaint) || sw.positional.size() != 1 ||
      !ParseKeyArg(sw.positional[0], &arg)) {
    std::fprintf(stderr, "ERROR: Invalid syntax. %s\n", complaint.c_str());
    return kExitFailed;
  }
  if (int code = CheckHivesPresent(arg.root)) return code;
  RegKey key;
  uint32_t error =
      platform::RegOpenKey(platform::RootKey(arg.root), arg.path, platform::kKeyRead, &key);
  Query query{sw};
  if (!error) error = query.Key(key, arg.Display());
  if (error) return ReportError(error, arg.root);
  if (sw.has_value_name || sw.default_value) {
    if (query.matches == 0) return ReportError(platform::kErrorFileNotFound, arg.root);
    if (sw.recursive) std::printf("End of search: %d match(es) found.\n", query.matches);
  }
  std::printf("\n");
  return kExitOk;
}

}  // namespace kst::regtool
