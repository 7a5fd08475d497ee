// kst-reg export KEY FILE [/y]: writes the key and everything below it as a
// registry export file.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/registry.h"
#include "platform/win_error.h"
#include "tools/kst-reg/command_line.h"
#include "tools/kst-reg/reg_file.h"

namespace kst::regtool {
namespace {

// Appends the key's section and those of its subkeys, parents first.
uint32_t ExportKey(const platform::RegKey& key, const std::string& display, std::string* out) {
  *out += "\r\n" + RegFileKeyLine(display);
  platform::RegValue value;
  uint32_t error = 0;
  for (uint32_t i = 0; (error = platform::RegEnumValue(key, i, &value)) == 0; ++i)
    *out += RegFileValueLines(value);
  if (error != platform::kErrorNoMoreItems) return error;
  std::string name;
  for (uint32_t i = 0; (error = platform::RegEnumKey(key, i, &name)) == 0; ++i) {
    platform::RegKey child;
    uint32_t open = platform::RegOpenKey(key, name, platform::kKeyRead, &child);
    if (open == platform::kErrorFileNotFound) continue;  // deleted meanwhile
    if (!open) open = ExportKey(child, display + "\\" + name, out);
    if (open) return open;
  }
  return error == platform::kErrorNoMoreItems ? 0 : error;
}

}  // namespace

int ExportCommand(const std::vector<std::string>& args) {
  Switches sw;
  std::string complaint;
  KeyArg arg;
  if (!ParseSwitches(args, "export", &sw, &complaint) || sw.positional.size() != 2 ||
      !ParseKeyArg(sw.positional[0], &arg)) {
    std::fprintf(stderr, "ERROR: Invalid syntax. %s\n", complaint.c_str());
    return kExitFailed;
  }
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
  // Written beside the target and renamed over it, so a failed export never
  // leaves half a file in place of an old one.
  const std::string temp = file + ".kst-reg-tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
      std::fprintf(stderr, "ERROR: cannot write %s\n", file.c_str());
      std::filesystem::remove(temp, ec);
      return kExitFailed;
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::fprintf(stderr, "ERROR: cannot write %s: %s\n", file.c_str(), ec.message().c_str());
    std::filesystem::remove(temp, ec);
    return kExitFailed;
  }
  std::printf("The operation completed successfully.\n");
  return kExitOk;
}

}  // namespace kst::regtool
