/*
 * Finds the Secure Folder from the registry "dir" value and the "basedir" entry of kst_sys.ini in
 * that folder, then opens it in Explorer only when the program got no arguments.
 */
#include "vxlink/launcher.h"

#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/shell.h"

namespace kst::vxlink {
namespace {

constexpr size_t kMaxPath = 260;
constexpr char kSettingsKey[] = "Software\\Quillon\\kstguard";

}  // namespace

std::string SecureFolderPath() {
  platform::RegKey key;
  if (platform::RegOpenKey(platform::RootKey(platform::RegRoot::kLocalMachine), kSettingsKey,
                           platform::kKeyRead, &key) != 0)
    return {};
  platform::RegValue value;
  std::string folder;
  if (platform::RegQueryValue(key, "dir", &value) != 0 ||
      !platform::RegValueAsString(value, &folder))
    return {};
  // Keeps the folder under the path limit, at most 259 characters, before the file name is added.
  if (folder.size() >= kMaxPath) folder.resize(kMaxPath - 1);
  if (folder.empty()) return {};
  // Adds a missing separator, so "C:\kst" becomes "C:\kst\kst_sys.ini".
  if (folder.back() != '\\') folder += '\\';
  return platform::GetProfileString(folder + "kst_sys.ini", "kstguard", "basedir", "", kMaxPath);
}

int RunLauncher(int argument_count) {
  if (argument_count > 0) return kLauncherExitCode;
  const std::string path = SecureFolderPath();
  if (!path.empty()) platform::WinExec("Explorer.exe " + path, platform::kSwShowNormal);
  return kLauncherExitCode;
}

}  // namespace kst::vxlink
