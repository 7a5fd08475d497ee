/*
 * Derives every Windows path of a fresh installation from the OS version and user name alone.
 * FoldersOf is the single source. FreshInstallFolders expands its paths into a parent-first
 * creation list, and SpecialFolders binds CSIDLs to its members through pointers to members.
 * ShellFolderValues and DefaultEnvironmentValue read those paths back as registry values and
 * environment variables, while NetbiosName stands apart. The only shared state is the static CSIDL
 * table, built on first use.
 */
#include <algorithm>
#include <cctype>

#include "platform/machine_internal.h"
#include "platform/name_case.h"
#include "platform/shell_folders.h"

namespace kst::platform::machine_internal {
namespace {

// 9x reports major 4 and never qualifies; NT 6 and later get the C:\Users layout.
bool IsVistaOrLater(const OsVersion& os) { return os.platform_id == kPlatformNt && os.major >= 6; }

}  // namespace

// Gives the names ParseMachineIni accepts and SerializeMachineIni writes. kUnknown and any value
// outside the enum give "unknown", which does not parse back.
const char* DriveTypeName(DriveType type) {
  switch (type) {
    case DriveType::kNoRootDir:
      return "none";
    case DriveType::kRemovable:
      return "removable";
    case DriveType::kFixed:
      return "fixed";
    case DriveType::kRemote:
      return "remote";
    case DriveType::kCdrom:
      return "cdrom";
    case DriveType::kRamdisk:
      return "ramdisk";
    case DriveType::kUnknown:
      break;
  }
  return "unknown";
}

// Every pre-Vista system, 9x included, gets the "Documents and Settings"
// profile: 9x with user profiles enabled kept the same per-user folders, and
// one layout keeps the product's paths identical. Only the temporary folder
// differs, because 9x put it in the Windows folder.
MachineFolders FoldersOf(const MachineInfo& info) {
  MachineFolders f;
  const bool nt = info.os.platform_id == kPlatformNt;
  f.windows = "C:\\Windows";
  // 9x and NT differ in the name and case of these two folders.
  f.system = f.windows + (nt ? "\\system32" : "\\System");
  f.windows_temp = f.windows + (nt ? "\\Temp" : "\\TEMP");
  f.program_files = "C:\\Program Files";
  if (IsVistaOrLater(info.os)) {
    f.profile = "C:\\Users\\" + info.user_name;
    f.app_data = f.profile + "\\AppData\\Roaming";
    f.local_app_data = f.profile + "\\AppData\\Local";
    const std::string roaming_shell = f.app_data + "\\Microsoft\\Windows";
    const std::string local_shell = f.local_app_data + "\\Microsoft\\Windows";
    f.desktop = f.profile + "\\Desktop";
    f.start_menu = roaming_shell + "\\Start Menu";
    f.recent = roaming_shell + "\\Recent";
    f.cookies = roaming_shell + "\\Cookies";
    f.internet_cache = local_shell + "\\Temporary Internet Files";
    f.history = local_shell + "\\History";
    f.personal = f.profile + "\\Documents";
    f.temp = f.local_app_data + "\\Temp";
    f.common_app_data = "C:\\ProgramData";
    f.common_start_menu = f.common_app_data + "\\Microsoft\\Windows\\Start Menu";
    f.common_desktop = "C:\\Users\\Public\\Desktop";
  } else {
    const std::string root = "C:\\Documents and Settings\\";
    f.profile = root + info.user_name;
    const std::string local = f.profile + "\\Local Settings";
    f.app_data = f.profile + "\\Application Data";
    f.local_app_data = local + "\\Application Data";
    f.desktop = f.profile + "\\Desktop";
    f.start_menu = f.profile + "\\Start Menu";
    f.recent = f.profile + "\\Recent";
    f.cookies = f.profile + "\\Cookies";
    f.internet_cache = local + "\\Temporary Internet Files";
    f.history = local + "\\History";
    f.personal = f.profile + "\\My Documents";
    // On 9x, TEMP is C:\Windows\TEMP; on NT it sits under Local Settings.
    f.temp = nt ? local + "\\Temp" : f.windows_temp;
    const std::string all_users = root + "All Users";
    f.common_app_data = all_users + "\\Application Data";
    f.common_start_menu = all_users + "\\Start Menu";
    f.common_desktop = all_users + "\\Desktop";
  }
  // Set after both branches because each layout puts Programs directly under its start menu.
  f.programs = f.start_menu + "\\Programs";
  f.common_programs = f.common_start_menu + "\\Programs";
  return f;
}

std::vector<std::string> FreshInstallFolders(const MachineInfo& info) {
  const MachineFolders f = FoldersOf(info);
  std::vector<std::string> leaves = {f.windows,
                                     f.system,
                                     f.windows_temp,
                                     f.program_files,
                                     f.profile,
                                     f.desktop,
                                     f.start_menu,
                                     f.programs,
                                     f.recent,
                                     f.cookies,
                                     f.internet_cache,
                                     f.history,
                                     f.app_data,
                                     f.local_app_data,
                                     f.personal,
                                     f.temp,
                                     f.common_desktop,
                                     f.common_start_menu,
                                     f.common_programs,
                                     f.common_app_data,
                                     f.program_files + "\\Common Files"};
  // Parents first, each once: the caller creates them one by one.
  std::vector<std::string> out;
  for (const std::string& leaf : leaves) {
    // The search starts at index 3 to step over "C:\", so the drive root is never listed. For
    // example, "C:\Windows\system32" yields "C:\Windows", then the full path once find returns
    // npos.
    for (size_t pos = leaf.find('\\', 3);; pos = leaf.find('\\', pos + 1)) {
      std::string part = leaf.substr(0, pos);
      // The linear lookup keeps the order of first occurrence, so shared parents such as the
      // profile are listed once.
      if (std::find(out.begin(), out.end(), part) == out.end()) out.push_back(part);
      if (pos == std::string::npos) break;
    }
  }
  return out;
}

const std::vector<SpecialFolder>& SpecialFolders() {
  using F = MachineFolders;
  // Built once, on the first call. Desktop has two CSIDLs with one value name. Entries with ""
  // have no Shell Folders value, but FindSpecialFolder still finds them.
  static const std::vector<SpecialFolder> table = {
      {kCsidlDesktop, "Desktop", false, &F::desktop},
      {kCsidlDesktopDirectory, "Desktop", false, &F::desktop},
      {kCsidlPrograms, "Programs", false, &F::programs},
      {kCsidlStartMenu, "Start Menu", false, &F::start_menu},
      {kCsidlRecent, "Recent", false, &F::recent},
      {kCsidlCookies, "Cookies", false, &F::cookies},
      {kCsidlInternetCache, "Cache", false, &F::internet_cache},
      {kCsidlHistory, "History", false, &F::history},
      {kCsidlAppData, "AppData", false, &F::app_data},
      {kCsidlLocalAppData, "Local AppData", false, &F::local_app_data},
      {kCsidlPersonal, "Personal", false, &F::personal},
      {kCsidlCommonDesktopDirectory, "Common Desktop", true, &F::common_desktop},
      {kCsidlCommonStartMenu, "Common Start Menu", true, &F::common_start_menu},
      {kCsidlCommonPrograms, "Common Programs", true, &F::common_programs},
      {kCsidlCommonAppData, "Common AppData", true, &F::common_app_data},
      {kCsidlWindows, "", false, &F::windows},
      {kCsidlSystem, "", false, &F::system},
      {kCsidlProgramFiles, "", false, &F::program_files},
  };
  return table;
}

// A linear search that returns a pointer into the static table, which lives for the whole program;
// an unknown CSIDL gives nullptr.
const SpecialFolder* FindSpecialFolder(int csidl) {
  for (const SpecialFolder& folder : SpecialFolders()) {
    if (folder.csidl == csidl) return &folder;
  }
  return nullptr;
}

std::vector<std::pair<std::string, std::string>> ShellFolderValues(const MachineInfo& info,
                                                                   bool common) {
  const MachineFolders f = FoldersOf(info);
  std::vector<std::pair<std::string, std::string>> out;
  for (const SpecialFolder& folder : SpecialFolders()) {
    // Skips folders without a value name and folders of the other hive.
    if (!*folder.value_name || folder.common != common) continue;
    bool seen = false;  // the desktop has two CSIDLs and one value
    // Keeps the first entry per name, so the Desktop path is listed once, in table order.
    for (const auto& value : out) seen = seen || value.first == folder.value_name;
    if (!seen) out.emplace_back(folder.value_name, f.*folder.path);
  }
  return out;
}

// The variables are given on every OS, 9x included, so that code reading them
// needs no special case; only the values differ.
std::string DefaultEnvironmentValue(const MachineInfo& info, const std::string& name) {
  const MachineFolders f = FoldersOf(info);
  const bool nt = info.os.platform_id == kPlatformNt;
  const struct {
    const char* name;
    std::string value;
  } table[] = {
      {"TMP", f.temp},
      {"TEMP", f.temp},
      {"windir", f.windows},
      {"SystemRoot", f.windows},
      {"SystemDrive", "C:"},
      {"USERPROFILE", f.profile},
      {"HOMEDRIVE", "C:"},
      {"HOMEPATH", f.profile.substr(2)},
      {"APPDATA", f.app_data},
      {"ALLUSERSPROFILE",
       IsVistaOrLater(info.os) ? f.common_app_data : "C:\\Documents and Settings\\All Users"},
      {"COMPUTERNAME", info.computer_name},
      {"USERNAME", info.user_name},
      {"ProgramFiles", f.program_files},
      {"CommonProgramFiles", f.program_files + "\\Common Files"},
      {"ComSpec", nt ? f.system + "\\cmd.exe" : f.windows + "\\COMMAND.COM"},
      {"OS", nt ? "Windows_NT" : ""},
      {"LOCALAPPDATA", IsVistaOrLater(info.os) ? f.local_app_data : ""},
  };
  for (const auto& entry : table) {
    // The first match without case wins, so "temp" returns TEMP's value.
    if (NamesEqualNoCase(name, entry.name)) return entry.value;
  }
  return "";
}

// Keeps the part before the first dot, and each character other than a letter, digit, '-' or '_'
// becomes '-': "my host.lan" becomes "MY-HOST". An empty name, or one starting with '.', gives
// "KESTREL".
std::string NetbiosName(const std::string& host_name) {
  std::string out;
  for (char c : host_name) {
    if (c == '.') break;  // the host part of a fully qualified name
    unsigned char u = static_cast<unsigned char>(c);
    // The limit is checked before appending, so the result never exceeds 15 characters.
    if (out.size() == 15) break;
    out += std::isalnum(u) || c == '-' || c == '_' ? static_cast<char>(std::toupper(u)) : '-';
  }
  return out.empty() ? "KESTREL" : out;
}

}  // namespace kst::platform::machine_internal
