// kst-reg delete KEY [/v name | /ve | /va] [/f]: removes a value, all values
// of a key, or the key with everything below it.
#include <cstdio>

#include "platform/registry.h"
#include "platform/win_error.h"
#include "tools/common/tool_command_line.h"
#include "tools/kst-reg/command_line.h"
#include "tools/kst-reg/key_listing.h"

namespace kst::regtool {
namespace {

// The values are listed first because deleting while enumerating by index would shift later values
// down and skip them. A value that is already gone by the time it is deleted is not treated as an
// error.
uint32_t DeleteAllValues(const platform::RegKey& key) {
  // Listed first: deleting while enumerating by index would skip some.
  std::vector<platform::RegValue> values;
  if (uint32_t error = ListValues(key, &values)) return error;
  for (const platform::RegValue& value : values) {
    uint32_t error = platform::RegDeleteValue(key, value.name);
    if (error && error != platform::kErrorFileNotFound) return error;
  }
  return 0;
}

}  // namespace

int DeleteCommand(const std::vector<std::string>& args) {
  Switches sw;
  KeyArg arg;
  if (!ParseCommand(args, "delete", 1, &sw, &arg)) return kExitError;
  // The command deletes the whole key when none of /v, /ve and /va is given.
  const bool whole_key = !sw.has_value_name && !sw.default_value && !sw.all_values;
  // A bare root such as "HKLM" has an empty path, so it is refused here before any hive is
  // touched.
  if (whole_key && arg.path.empty())
    return tools::Fail("invalid key name: a root cannot be deleted");
  // The hive files are checked before the key is opened, so a missing or damaged file is reported
  // by its name.
  if (int code = CheckHivesPresent(arg.root)) return code;
  platform::RegKey key;
  // Opening the key first also confirms it exists before the user is asked, even for a whole-key
  // delete, which works from the root and path.
  uint32_t error =
      platform::RegOpenKey(platform::RootKey(arg.root), arg.path, platform::kKeyAllAccess, &key);
  if (error) return ReportError(error, arg.root);

  // With /ve the name stays empty, which addresses the default value.
  const std::string name = sw.has_value_name ? sw.value_name : std::string();
  if (!sw.force) {
    std::string question = whole_key ? "Permanently delete the registry key " + arg.Display()
                           : sw.all_values
                               ? "Delete all values under the registry key " + arg.Display()
                               : "Delete the registry value " + (name.empty() ? "(Default)" : name);
    // Answering no ends the command with exit code 1 and deletes nothing.
    if (!Confirm(question)) return kExitFailed;
  }
  if (whole_key) {
    error = platform::RegDeleteTree(platform::RootKey(arg.root), arg.path);
  } else if (sw.all_values) {
    error = DeleteAllValues(key);
  } else {
    error = platform::RegDeleteValue(key, name);
  }
  if (error) return ReportError(error, arg.root);
  std::printf("The operation completed successfully.\n");
  return kExitOk;
}

}  // namespace kst::regtool
