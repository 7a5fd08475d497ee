// kst-reg add KEY [/v name | /ve] [/t type] [/s c] [/d data] [/f]: creates
// the key and sets one value.
#include <cstdio>

#include "platform/registry.h"
#include "platform/win_error.h"
#include "tools/common/tool_command_line.h"
#include "tools/kst-reg/command_line.h"
#include "tools/kst-reg/value_text.h"

namespace kst::regtool {

int AddCommand(const std::vector<std::string>& args) {
  Switches sw;
  KeyArg arg;
  if (!ParseCommand(args, "add", 1, &sw, &arg)) return kExitError;
  uint32_t type = platform::kRegSz;
  if (sw.has_type && !ParseTypeName(sw.type, &type))
    return tools::UsageError("invalid syntax: unknown type " + sw.type);
  if (arg.path.empty()) return tools::Fail("invalid key name: a subkey of the root is needed");
  std::vector<uint8_t> data;
  std::string complaint;
  if (!EncodeData(type, sw.data, sw.separator, &data, &complaint)) return tools::Fail(complaint);

  // Writing must not quietly start a new hive in place of a lost one.
  if (int code = CheckHivesPresent(arg.root)) return code;
  platform::RegKey key;
  uint32_t error =
      platform::RegCreateKey(platform::RootKey(arg.root), arg.path, platform::kKeyAllAccess, &key);
  // Without /v a value is set only when /d or /t asks for one (the default value).
  const bool set_value = sw.has_value_name || sw.default_value || sw.has_data || sw.has_type;
  const std::string name = sw.has_value_name ? sw.value_name : std::string();
  if (!error && set_value && !sw.force) {
    platform::RegValue existing;
    if (platform::RegQueryValue(key, name, &existing) == 0 &&
        !Confirm("Value " + (name.empty() ? std::string("(Default)") : name) +
                 " exists, overwrite")) {
      return kExitFailed;
    }
  }
  if (!error && set_value) {
    error = platform::RegSetValue(key, name, type, data.data(), data.size());
  }
  if (error) return ReportError(error, arg.root);
  std::printf("The operation completed successfully.\n");
  return kExitOk;
}

}  // namespace kst::regtool
