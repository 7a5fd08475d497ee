// Machine port: the emulated Windows workstation this process runs on.
//
// A machine prefix is one host folder holding one workstation (machine.ini,
// the registry hives, dosdevices/, drive_c/, run/). The prefix in force is,
// in order: the one set with UsePrefix, $KESTREL_PREFIX, the prefix that
// contains this process's executable, else ~/.local/share/kestrel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kst::platform {

inline constexpr int kPlatformWin9x = 1;  // VER_PLATFORM_WIN32_WINDOWS
inline constexpr int kPlatformNt = 2;     // VER_PLATFORM_WIN32_NT

struct OsVersion {
  int platform_id = kPlatformNt;
  int major = 5;
  int minor = 1;
  int build = 2600;
  std::string csd;   // service pack text, may be empty
  std::string name;  // short name used by kst-machine: 95 98 me nt4 2000 xp vista
};

// Known OS names for --os: 95 98 me nt4 2000 xp vista. Returns false for others.
bool OsVersionFromName(const std::string& name, OsVersion* out);

// What Windows takes as a user name, which also names the profile folder:
// valid UTF-8 of 1 to 20 characters, no control characters, none of
// \ / : * ? " < > | [ ] = ; , +, and not ending in a period or a space.
bool IsValidUserName(std::string_view name);
inline constexpr char kUserNameRule[] =
    "a user name is 1 to 20 characters of UTF-8 without control characters or any of "
    "\\ / : * ? \" < > | [ ] = ; , + and does not end in a period or a space";

// Drive types as GetDriveType reports them.
enum class DriveType : uint32_t {
  kUnknown = 0,
  kNoRootDir = 1,
  kRemovable = 2,
  kFixed = 3,
  kRemote = 4,
  kCdrom = 5,
  kRamdisk = 6,
};

struct DriveInfo {
  char letter = 'C';  // upper case
  DriveType type = DriveType::kFixed;
  // Bytes the drive holds in all, like a small disk's capacity; 0: whatever
  // the host folder's own file system holds.
  uint64_t size = 0;
};

struct MachineInfo {
  std::string prefix;  // host path of the prefix folder, no trailing slash
  OsVersion os;
  std::string user_name;
  std::string computer_name;
  bool admin = true;
  std::vector<DriveInfo> drives;  // in letter order; mappings live in dosdevices/
};

// Chooses the prefix for this process explicitly (tests, tools with --prefix).
// Drops every cached state that depends on the prefix. Empty string: back to
// the automatic choice.
void UsePrefix(const std::string& host_dir);

// Host path of the prefix in force (it need not exist yet).
std::string PrefixDir();

// The default prefix, ~/.local/share/kestrel.
std::string DefaultPrefixDir();

// Loads machine.ini of the prefix in force. Returns nullopt, with an error
// text in *error naming the file, when the prefix or its machine.ini is
// missing or damaged. Cached until UsePrefix.
std::optional<MachineInfo> LoadMachine(std::string* error = nullptr);

// The loaded machine; when the prefix cannot be loaded, a default Windows XP
// machine for user "user" rooted at PrefixDir(), so ports keep working.
const MachineInfo& Machine();

bool IsNt();
bool IsAdmin();
uint32_t OsVersionDword();  // as GetVersion(): low word major/minor, bit 31 set on 9x

// "C:\Windows" (no trailing backslash), and the system folder:
// "C:\Windows\system32" on NT, "C:\Windows\System" on 9x.
std::string WindowsFolder();
std::string SystemFolder();
// "C:\Documents and Settings\<user>" (NT 5.x and 9x), "C:\Users\<user>" on Vista.
std::string UserProfileFolder();

// Windows environment of the emulated user: TMP, TEMP, windir, USERPROFILE,
// SystemRoot, COMPUTERNAME, USERNAME, APPDATA ... as Windows paths. A variable
// set in the host environment with the prefix KESTREL_ENV_ (e.g.
// KESTREL_ENV_TEMP) overrides. Empty when unknown.
std::string GetEnvironmentVariable(const std::string& name);

// Creating a machine.
// A drive besides C: and Z:, mapped to a host folder.
struct ExtraDrive {
  DriveInfo drive;
  std::string host_folder;  // absolute; empty: a new folder drive_<letter> in the prefix
};

struct CreateMachineOptions {
  std::string prefix;          // host folder; created when missing
  std::string os = "xp";       // 95 98 me nt4 2000 xp vista
  std::string user = "user";
  bool admin = true;
  std::vector<ExtraDrive> drives = {};  // letters other than C and Z
};

// Reads a drive as kst-machine takes it: "D:fixed", "E:removable,size=64M",
// "F:fixed,host=/srv/disk" (size in bytes or with K, M or G). False with a
// reason in *error.
bool ParseExtraDrive(const std::string& spec, ExtraDrive* out, std::string* error);
// Builds a fresh prefix that looks like a new installation of the chosen
// Windows: machine.ini, dosdevices (c: -> ../drive_c, z: -> /), the Windows
// and profile folders, both hives with the keys such an installation always
// has, and the Shell Folders values. Leaves an existing prefix's data alone
// (fails with kErrorAlreadyExists when machine.ini exists). Sets last error.
// On success the new prefix becomes the prefix in force (UsePrefix).
bool CreateMachine(const CreateMachineOptions& options, std::string* error = nullptr);

}  // namespace kst::platform
