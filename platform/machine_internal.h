// Pieces of the Machine port shared by its backend-independent and host files.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"

namespace kst::platform::machine_internal {

inline constexpr char kMachineIniName[] = "machine.ini";

// The UsePrefix choice in force; "" when the prefix is found automatically.
std::string CurrentPrefixOverride();

// machine.ini text <-> MachineInfo (the prefix field is not stored).
// Parse fails with a one-line reason naming `path` when a field is missing or
// out of range.
bool ParseMachineIni(const std::string& text, const std::string& path, MachineInfo* out,
                     std::string* error);
std::string SerializeMachineIni(const MachineInfo& info);

const char* DriveTypeName(DriveType type);  // "fixed", "cdrom" ...

// The Windows paths of a fresh installation of `info`'s OS, no trailing "\".
struct MachineFolders {
  std::string windows;        // C:\Windows
  std::string system;         // system32 or System
  std::string windows_temp;   // C:\Windows\Temp
  std::string program_files;  // C:\Program Files
  std::string profile;        // the user's profile folder
  std::string desktop;
  std::string start_menu;
  std::string programs;
  std::string recent;
  std::string cookies;
  std::string internet_cache;  // Temporary Internet Files
  std::string history;
  std::string app_data;
  std::string local_app_data;
  std::string personal;  // My Documents
  std::string temp;      // TMP/TEMP
  std::string common_desktop;
  std::string common_start_menu;
  std::string common_programs;
  std::string common_app_data;
};
MachineFolders FoldersOf(const MachineInfo& info);

// Every folder a fresh installation has, parents before children.
std::vector<std::string> FreshInstallFolders(const MachineInfo& info);

// The special folders by CSIDL; value_name is the name of the Shell Folders
// value (under HKLM when common), "" when the folder has none.
struct SpecialFolder {
  int csidl;
  const char* value_name;
  bool common;
  std::string MachineFolders::*path;
};
const std::vector<SpecialFolder>& SpecialFolders();
const SpecialFolder* FindSpecialFolder(int csidl);

// HKCU (common = false) or HKLM "Shell Folders" values of `info`: (name, path).
std::vector<std::pair<std::string, std::string>> ShellFolderValues(const MachineInfo& info,
                                                                   bool common);

// The emulated user's environment before host overrides; "" when unknown.
// Names compare without case, as Windows does.
std::string DefaultEnvironmentValue(const MachineInfo& info, const std::string& name);

// Writes the registry keys and values every fresh installation of `info`'s OS
// has into the hives of the prefix in force. Returns a Win32 code; *error
// names the failing key.
uint32_t WriteFreshInstallKeys(const MachineInfo& info, std::string* error);

// A host computer name turned into a NetBIOS one: upper case, at most 15
// characters, "KESTREL" when nothing usable is left.
std::string NetbiosName(const std::string& host_name);

}  // namespace kst::platform::machine_internal
