// Registry contents that every fresh installation has, so that product code
// reading them (Shell Folders, the OS version keys, the Run keys) finds what
// it would find on a new workstation.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine_internal.h"
#include "platform/registry.h"

namespace kst::platform::machine_internal {
namespace {

constexpr char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

using Values = std::vector<std::pair<std::string, std::string>>;

// Writes a sequence of keys, stopping at the first registry failure: once status is nonzero, later
// Key calls do nothing, so the status and the error text (naming the root, the path and the status
// number) are those of the first key that failed.
struct KeyWriter {
  std::string* error;
  uint32_t status = 0;

  // Creates root\path and sets its string values; the first failure sticks.
  void Key(RegRoot root, const std::string& path, const Values& values = {}) {
    if (status) return;
    RegKey key;
    status = RegCreateKey(RootKey(root), path, kKeyAllAccess, &key);
    for (size_t i = 0; !status && i < values.size(); ++i)
      status = RegSetString(key, values[i].first, values[i].second);
    if (status && error)
      *error = std::string(RegRootName(root)) + "\\" + path + ": registry error " +
               std::to_string(status);
  }
};

// Picks the name from the version numbers alone. On 9x a minor of 90 or more is ME, 10 or more 98,
// else 95; on NT a major of 6 or more is Vista, 5.1 and up XP, 5.0 2000, and lower majors NT.
// Example: 9x 4.10 gives "Microsoft Windows 98".
std::string ProductName(const OsVersion& os) {
  if (os.platform_id != kPlatformNt) {
    if (os.minor >= 90) return "Microsoft Windows ME";
    return os.minor >= 10 ? "Microsoft Windows 98" : "Microsoft Windows 95";
  }
  if (os.major >= 6) return "Windows Vista (TM) Business";
  if (os.major == 5) return os.minor >= 1 ? "Microsoft Windows XP" : "Microsoft Windows 2000";
  return "Microsoft Windows NT";
}

}  // namespace

uint32_t WriteFreshInstallKeys(const MachineInfo& info, std::string* error) {
  const MachineFolders f = FoldersOf(info);
  const OsVersion& os = info.os;
  const std::string version = std::to_string(os.major) + "." + std::to_string(os.minor);
  KeyWriter w{error};

  // Both hives get the same three keys, written without values.
  for (RegRoot root : {RegRoot::kLocalMachine, RegRoot::kCurrentUser}) {
    w.Key(root, "Software\\Classes");
    w.Key(root, "Software\\Microsoft\\Internet Explorer");
    w.Key(root, std::string(kCurrentVersion) + "\\Run");
  }
  // ShellFolderValues gets false for the current user's hive and true for the local machine's.
  w.Key(RegRoot::kCurrentUser, kShellFolders, ShellFolderValues(info, false));
  w.Key(RegRoot::kLocalMachine, kShellFolders, ShellFolderValues(info, true));

  Values current_version = {{"ProgramFilesDir", f.program_files},
                            {"CommonFilesDir", f.program_files + "\\Common Files"},
                            {"SystemRoot", f.windows}};
  if (os.platform_id == kPlatformNt) {
    // Example: XP 5.1 build 2600 writes CurrentVersion "5.1" and CurrentBuildNumber "2600".
    w.Key(RegRoot::kLocalMachine, "Software\\Microsoft\\Windows NT\\CurrentVersion",
          {{"CurrentVersion", version},
           {"CurrentBuildNumber", std::to_string(os.build)},
           {"CSDVersion", os.csd},
           {"ProductName", ProductName(os)},
           {"SystemRoot", f.windows},
           {"RegisteredOwner", info.user_name}});
  } else {
    // 9x spells the minor version with two digits: "4.00.950", "4.10.1998".
    char number[32];
    std::snprintf(number, sizeof number, "%d.%02d.%d", os.major, os.minor, os.build);
    const char* name = os.minor >= 90   ? "Windows Millennium Edition"
                       : os.minor >= 10 ? "Windows 98"
                                        : "Windows 95";
    current_version.push_back({"Version", name});
    current_version.push_back({"VersionNumber", number});
    current_version.push_back({"ProductName", ProductName(os)});
  }
  // Written after the branch so that on 9x the version values land in the same key as the folder
  // values.
  w.Key(RegRoot::kLocalMachine, kCurrentVersion, current_version);
  w.Key(RegRoot::kLocalMachine, "System\\CurrentControlSet\\Control\\Session Manager");
  w.Key(RegRoot::kLocalMachine, "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
        {{"ComputerName", info.computer_name}});
  w.Key(RegRoot::kCurrentUser, "Environment", {{"TEMP", f.temp}, {"TMP", f.temp}});
  // 0 when every key was written; otherwise the status of the first failure, with *error set to
  // its text.
  return w.status;
}

}  // namespace kst::platform::machine_internal
