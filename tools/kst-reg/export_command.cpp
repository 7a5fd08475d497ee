// kst-reg export KEY FILE [/y]: writes the key and everything below it as a
// registry export file.
#include <cstdio>
#include <filesystem>

#include "platform/registry.h"
#include "platform/win_error.h"
#include "tools/kst-reg/command_line.h"
#include "tools/kst-reg/key_listing.h"
#include "tools/common/output_file.h"
#include "tools/kst-reg/reg_file.h"

namespace kst::regtool {
namespace {

// Appends the key's section and those of its subkeys, parents first.
uint32_t ExportKey(const platform::RegKey& key, const std::string& display, std::string* out) {
  std::vector<platform::RegValue> values;
  std::vector<std::string> subkeys;
  if (uint32_t error = ListValues(key, &values)) return error;
  if (uint32_t error = ListSubkeys(key, &subkeys)) return error;
  *out += "\r\n" + RegFileKeyLine(display);
  for (const platform::RegValue& value : values) *out += RegFileValueLines(value);
  return ForEachSubkey(key, subkeys, [&](const platform::RegKey& child, const std::string& name) {
    return ExportKey(child, display + "\\" + name, out);
  });
}

}  // namespace

int ExportCommand(const std::vector<std::string>& args) {
  Switches sw;
  KeyArg arg;
  if (!ParseCommand(args, "export", 2, &sw, &arg)) return kExitError;
  const std::string& file = sw.positional[1];
  if (int code = CheckHivesPresent(arg.root)) return code;
  platform::RegKey key;
  uint32_t error =
      platform::RegOpenKey(platform::RootKey(arg.root), arg.path, platform::kKeyRead, &key);
  std::string text = kRegFileHeader;
  if (!error) error = ExportKey(key, arg.Display(), &text);
  if (error) return ReportError(error, arg.root);
  text += "\r\n";

  std::error_code ec;
  if (!sw.force && std::filesystem::exists(file, ec) &&
      !Confirm("File " + file + " already exists. Overwrite")) {
    return kExitFailed;
  }
  // A failed export never leaves half a file in place of an old one, and a
  // link, pipe or device named as the file is never turned into another one.
  std::string write_error;
  if (!tools::WriteOutputFile(file, text, &write_error)) {
    std::fprintf(stderr, "ERROR: %s\n", write_error.c_str());
    return kExitFailed;
  }
  std::printf("The operation completed successfully.\n");
  return kExitOk;
}

}  // namespace kst::regtool
