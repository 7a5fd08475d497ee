// kst-reg query KEY [/v name | /ve] [/s] [/se c]: the values and subkeys of
// a key in reg.exe's layout.
#include <cstdio>

#include "platform/registry.h"
#include "platform/win_error.h"
#include "tools/kst-reg/command_line.h"
#include "tools/kst-reg/key_listing.h"
#include "tools/kst-reg/value_text.h"

namespace kst::regtool {
namespace {

using platform::RegKey;
using platform::RegValue;

// Prints one value in reg.exe's layout: four-space indent and separators, an empty name shown as
// "(Default)", and the separator used to join REG_MULTI_SZ items.
void PrintValue(const RegValue& value, const std::string& separator) {
  std::printf("    %s    %s    %s\n", value.name.empty() ? "(Default)" : value.name.c_str(),
              TypeName(value.type).c_str(), DisplayData(value, separator).c_str());
}

// Holds the parsed switches and counts the values printed across the whole walk, so the caller can
// tell whether /v or /ve found anything.
struct Query {
  const Switches& sw;
  int matches = 0;

  // Prints one key (and with /s everything below it); 0 or a Win32 code.
  uint32_t Key(const RegKey& key, const std::string& display) {
    std::vector<std::string> subkeys;
    // Subkeys are listed even for a single-value query, because /s recursion needs them.
    if (uint32_t error = ListSubkeys(key, &subkeys)) return error;
    if (sw.has_value_name || sw.default_value) {
      RegValue value;
      // With /ve the empty name is queried, which is the default value.
      uint32_t error = platform::RegQueryValue(key, sw.default_value ? "" : sw.value_name, &value);
      if (error == 0) {
        std::printf("\n%s\n", display.c_str());
        PrintValue(value, sw.separator);
        ++matches;
      } else if (error != platform::kErrorFileNotFound) {
        return error;
      }
    } else {
      std::vector<RegValue> values;
      if (uint32_t error = ListValues(key, &values)) return error;
      std::printf("\n%s\n", display.c_str());
      for (const RegValue& value : values) PrintValue(value, sw.separator);
      matches += static_cast<int>(values.size());
      // Without /s, subkeys are listed as full paths under the values; with /s, each subkey is
      // printed as its own section by the recursion instead.
      if (!sw.recursive) {
        if (!subkeys.empty()) std::printf("\n");
        for (const std::string& sub : subkeys)
          std::printf("%s\\%s\n", display.c_str(), sub.c_str());
      }
    }
    if (!sw.recursive) return 0;
    return ForEachSubkey(key, subkeys, [&](const RegKey& child, const std::string& name) {
      return Key(child, display + "\\" + name);
    });
  }
};

}  // namespace

int QueryCommand(const std::vector<std::string>& args) {
  Switches sw;
  KeyArg arg;
  if (!ParseCommand(args, "query", 1, &sw, &arg)) return kExitError;
  if (int code = CheckHivesPresent(arg.root)) return code;
  RegKey key;
  uint32_t error =
      platform::RegOpenKey(platform::RootKey(arg.root), arg.path, platform::kKeyRead, &key);
  Query query{sw};
  // Key runs only if the open succeeded, so a failed open and a failed walk both reach the same
  // ReportError.
  if (!error) error = query.Key(key, arg.Display());
  if (error) return ReportError(error, arg.root);
  if (sw.has_value_name || sw.default_value) {
    // A /v or /ve query that matched in no key is reported as a missing value and exits with 1. A
    // plain listing succeeds even when the key has no values.
    if (query.matches == 0) return ReportError(platform::kErrorFileNotFound, arg.root);
    if (sw.recursive) std::printf("End of search: %d match(es) found.\n", query.matches);
  }
  std::printf("\n");
  return kExitOk;
}

}  // namespace kst::regtool
