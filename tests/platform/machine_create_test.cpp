// A fresh machine per OS: identity, folders, registry keys, and the ways
// creating one fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {
namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::TempPrefix;

// Tests that creating a machine in a temporary prefix gives each OS in a table its expected
// version identity, folder paths, TEMP variable and registry version string, and that each of
// those folders exists on the host. Further tests cover the layout and keys of a default new
// installation, special folders made only on request, a non-admin machine, the errors
// CreateMachine reports, and parsing and mapping of extra drives. Tests that touch the machine
// first build a TempPrefix, and the platform calls made afterwards answer from that prefix's
// machine. ReadString opens keys with read access only and turns each failed step into a marker
// string, so a mismatch prints which step failed instead of aborting the test.
std::string ReadString(RegRoot root, const std::string& key_path, const std::string& name) {
  RegKey key;
  if (RegOpenKey(RootKey(root), key_path, kKeyRead, &key) != 0) return "<no key " + key_path + ">";
  RegValue value;
  if (RegQueryValue(key, name, &value) != 0) return "<no value " + name + ">";
  std::string text;
  if (!RegValueAsString(value, &text)) return "<not a string>";
  return text;
}

// Only the status of the read-only open matters; any non-zero code, whatever it is, reads as the
// key being absent.
bool KeyExists(RegRoot root, const std::string& key_path) {
  RegKey key;
  return RegOpenKey(RootKey(root), key_path, kKeyRead, &key) == 0;
}

// One row per emulated OS: the identity OsVersionFromName and Machine must report, the folders the
// machine must return, and one HKLM string that identifies that OS.
struct OsCase {
  const char* os;
  int platform_id;
  int major;
  int minor;
  int build;
  // Compared whole against OsVersionDword(); the test does not build it from major, minor and
  // build.
  uint32_t version_dword;
  const char* system_folder;
  const char* profile;
  const char* temp;
  const char* version_key;    // HKLM key holding the version text
  const char* version_value;  // and its value name
  const char* version_text;
};

// The platform_id 1 rows share a System folder and a TEMP under the Windows folder, while the
// platform_id 2 rows use system32 and a Temp inside the profile; the last row moves the profile
// under C:\Users.
const OsCase kOsCases[] = {
    {"95", 1, 4, 0, 950, 0x80000004, "C:\\Windows\\System", "C:\\Documents and Settings\\user",
     "C:\\Windows\\TEMP", "Software\\Microsoft\\Windows\\CurrentVersion", "VersionNumber",
     "4.00.950"},
    {"98", 1, 4, 10, 1998, 0x80000A04, "C:\\Windows\\System", "C:\\Documents and Settings\\user",
     "C:\\Windows\\TEMP", "Software\\Microsoft\\Windows\\CurrentVersion", "VersionNumber",
     "4.10.1998"},
    {"me", 1, 4, 90, 3000, 0x80005A04, "C:\\Windows\\System", "C:\\Documents and Settings\\user",
     "C:\\Windows\\TEMP", "Software\\Microsoft\\Windows\\CurrentVersion", "VersionNumber",
     "4.90.3000"},
    {"nt4", 2, 4, 0, 1381, 0x05650004, "C:\\Windows\\system32", "C:\\Documents and Settings\\user",
     "C:\\Documents and Settings\\user\\Local Settings\\Temp",
     "Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion", "4.0"},
    {"2000", 2, 5, 0, 2195, 0x08930005, "C:\\Windows\\system32", "C:\\Documents and Settings\\user",
     "C:\\Documents and Settings\\user\\Local Settings\\Temp",
     "Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuildNumber", "2195"},
    {"xp", 2, 5, 1, 2600, 0x0A280105, "C:\\Windows\\system32", "C:\\Documents and Settings\\user",
     "C:\\Documents and Settings\\user\\Local Settings\\Temp",
     "Software\\Microsoft\\Windows NT\\CurrentVersion", "ProductName", "Microsoft Windows XP"},
    {"vista", 2, 6, 0, 6000, 0x17700006, "C:\\Windows\\system32", "C:\\Users\\user",
     "C:\\Users\\user\\AppData\\Local\\Temp", "Software\\Microsoft\\Windows NT\\CurrentVersion",
     "CurrentVersion", "6.0"},
};

// Keeps the raw bytes of the case out of the registered test names.
void PrintTo(const OsCase& c, std::ostream* out) { *out << c.os; }

// A parameterised fixture with no setup of its own; each test builds its own TempPrefix from the
// row's os.
class FreshMachine : public ::testing::TestWithParam<OsCase> {};

TEST_P(FreshMachine, HasTheIdentityAndFoldersOfItsOs) {
  // OsVersionFromName is checked before any prefix exists, so its result does not depend on a
  // created machine.
  const OsCase& c = GetParam();
  OsVersion named;
  ASSERT_TRUE(OsVersionFromName(c.os, &named));
  EXPECT_EQ(named.platform_id, c.platform_id);
  EXPECT_EQ(named.build, c.build);

  // Only os differs from the defaults, so the user stays at the default "user", which the profile
  // paths in kOsCases expect.
  TempPrefix prefix({.prefix = "", .os = c.os});
  const MachineInfo& m = Machine();
  EXPECT_EQ(m.os.name, c.os);
  EXPECT_EQ(m.os.platform_id, c.platform_id);
  EXPECT_EQ(m.os.major, c.major);
  EXPECT_EQ(m.os.minor, c.minor);
  EXPECT_EQ(m.os.build, c.build);
  // IsNt follows platform_id alone, so it must be true exactly for the rows whose platform_id
  // equals kPlatformNt.
  EXPECT_EQ(IsNt(), c.platform_id == kPlatformNt);
  EXPECT_EQ(OsVersionDword(), c.version_dword);
  EXPECT_EQ(WindowsFolder(), "C:\\Windows");
  EXPECT_EQ(SystemFolder(), c.system_folder);
  EXPECT_EQ(UserProfileFolder(), c.profile);
  // TEMP is read from the emulated environment, not the host's, so it must follow the row: under
  // the Windows folder for platform 1 and inside the profile for platform 2.
  EXPECT_EQ(GetEnvironmentVariable("TEMP"), c.temp);
  EXPECT_EQ(ReadString(RegRoot::kLocalMachine, c.version_key, c.version_value), c.version_text);
  // Every folder the machine reports, plus Program Files, must already exist on the host after
  // creation; prefix.Host maps each Windows path to its host path.
  for (const std::string& folder : {WindowsFolder(), SystemFolder(), UserProfileFolder(),
                                    std::string(c.temp), std::string("C:\\Program Files")})
    EXPECT_TRUE(fs::is_directory(prefix.Host(folder))) << folder;
}

// Everything that reads Shell Folders must land where SpecialFolderPath
// points, and the folder must be there on a fresh machine.
TEST_P(FreshMachine, ShellFoldersAgreeWithSpecialFolderPaths) {
  TempPrefix prefix({.prefix = "", .os = GetParam().os});
  // The list mixes per-user, Common and fixed-location CSIDLs; some, kCsidlWindows among them,
  // have no Shell Folders value name and only get the path checks.
  const int csidls[] = {kCsidlDesktop,         kCsidlPrograms,
                        kCsidlPersonal,        kCsidlRecent,
                        kCsidlStartMenu,       kCsidlDesktopDirectory,
                        kCsidlCommonPrograms,  kCsidlCommonDesktopDirectory,
                        kCsidlAppData,         kCsidlInternetCache,
                        kCsidlCookies,         kCsidlHistory,
                        kCsidlWindows,         kCsidlSystem,
                        kCsidlProgramFiles,    kCsidlLocalAppData,
                        kCsidlCommonStartMenu, kCsidlCommonAppData};
  const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  for (int csidl : csidls) {
    SCOPED_TRACE(csidl);
    const std::string path = SpecialFolderPath(csidl);
    ASSERT_FALSE(path.empty());
    // A path never ends in a backslash, so the exact compare with the registry value below holds.
    EXPECT_NE(path.back(), '\\');
    EXPECT_TRUE(fs::is_directory(prefix.Host(path))) << path;
    const std::string name = ShellFolderValueName(csidl);
    // Without a value name there is nothing to compare in the registry.
    if (name.empty()) continue;
    // The hive depends on the value name alone: names starting with Common are read from HKLM, all
    // others from HKCU.
    RegRoot root = name.starts_with("Common") ? RegRoot::kLocalMachine : RegRoot::kCurrentUser;
    EXPECT_EQ(ReadString(root, key, name), path) << name;
  }
}

// Test names come from the row's os, so they read os_95 through os_vista; PrintTo above prints the
// same text for a parameter.
INSTANTIATE_TEST_SUITE_P(Os, FreshMachine, ::testing::ValuesIn(kOsCases),
                         [](const auto& info) { return std::string("os_") + info.param.os; });

TEST(FreshMachineXp, HasTheLayoutAndKeysOfANewInstallation) {
  // User alice puts the profile at Documents and Settings\alice, on which every folder path below
  // is built.
  TempPrefix prefix({.prefix = "", .user = "alice"});
  // Drive letters are symlinks in dosdevices: c: points at drive_c relative to that folder, and z:
  // points at the host root.
  EXPECT_EQ(fs::read_symlink(prefix.dir() + "/dosdevices/c:"), "../drive_c");
  EXPECT_EQ(fs::read_symlink(prefix.dir() + "/dosdevices/z:"), "/");
  EXPECT_TRUE(fs::is_directory(prefix.dir() + "/run"));
  // The All Users entries are reached through .. from alice's profile, so they also check that the
  // shared folders sit beside it.
  for (const char* folder :
       {"Desktop", "Cookies", "Recent", "Start Menu\\Programs", "Local Settings\\Temp",
        "Local Settings\\History", "Local Settings\\Temporary Internet Files", "Application Data",
        "My Documents", "..\\All Users\\Start Menu\\Programs", "..\\All Users\\Desktop"}) {
    const std::string path = "C:\\Documents and Settings\\alice\\" + std::string(folder);
    EXPECT_TRUE(fs::is_directory(prefix.Host(path))) << path;
  }
  // The same three keys must exist in both hives.
  for (RegRoot root : {RegRoot::kLocalMachine, RegRoot::kCurrentUser}) {
    for (const char* key :
         {"Software\\Microsoft\\Internet Explorer",
          "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Software\\Classes"})
      EXPECT_TRUE(KeyExists(root, key)) << RegRootName(root) << "\\" << key;
  }
  EXPECT_TRUE(
      KeyExists(RegRoot::kLocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager"));
  EXPECT_EQ(ReadString(RegRoot::kCurrentUser, "Environment", "TEMP"),
            "C:\\Documents and Settings\\alice\\Local Settings\\Temp");
  // TMP stored under HKCU Environment must match what the live environment returns, not a fixed
  // path.
  EXPECT_EQ(ReadString(RegRoot::kCurrentUser, "Environment", "TMP"), GetEnvironmentVariable("TMP"));
}

TEST(FreshMachineXp, SpecialFolderIsMadeOnlyWhenAskedTo) {
  TempPrefix prefix;
  const std::string cookies = SpecialFolderPath(kCsidlCookies);
  const std::string host = prefix.Host(cookies);
  // With Cookies removed, a plain lookup must return the same path without recreating the folder,
  // while both the bool argument and kCsidlFlagCreate make it again.
  fs::remove(host);
  EXPECT_EQ(SpecialFolderPath(kCsidlCookies), cookies);
  EXPECT_FALSE(fs::exists(host));
  EXPECT_EQ(SpecialFolderPath(kCsidlCookies, true), cookies);
  EXPECT_TRUE(fs::is_directory(host));
  fs::remove(host);
  EXPECT_EQ(SpecialFolderPath(kCsidlCookies | kCsidlFlagCreate), cookies);
  EXPECT_TRUE(fs::is_directory(host));
  // A CSIDL outside the known set gives an empty path rather than an error.
  EXPECT_EQ(SpecialFolderPath(0x7f), "");
  // kCsidlWindows has a path but no Shell Folders value name.
  EXPECT_EQ(ShellFolderValueName(kCsidlWindows), "");
}

TEST(FreshMachineXp, NonAdministratorMachineStillHasTheMachineKeys) {
  // With admin off, HKLM can still be read, but creating a subkey under it fails with access
  // denied.
  TempPrefix prefix({.prefix = "", .admin = false});
  EXPECT_FALSE(IsAdmin());
  EXPECT_EQ(ReadString(RegRoot::kLocalMachine, "Software\\Microsoft\\Windows NT\\CurrentVersion",
                       "CurrentVersion"),
            "5.1");
  RegKey key;
  EXPECT_EQ(RegCreateKey(RootKey(RegRoot::kLocalMachine), "Software\\Test", kKeyAllAccess, &key),
            kErrorAccessDenied);
}

// CreateMachine must refuse a prefix that already has a machine.ini, even with a different os and
// user, and leave that file byte for byte as it was.
TEST(CreateMachineErrors, ExistingMachineIsLeftAlone) {
  TempPrefix prefix({.prefix = "", .user = "owner"});
  const std::string ini = prefix.dir() + "/machine.ini";
  const std::string before = ReadHostFile(ini);
  std::string error;
  EXPECT_FALSE(CreateMachine({.prefix = prefix.dir(), .os = "98", .user = "intruder"}, &error));
  // The failure is reported twice: through GetLastError and through an error text that names the
  // existing ini.
  EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
  EXPECT_NE(error.find(ini), std::string::npos) << error;
  EXPECT_EQ(ReadHostFile(ini), before);
}

TEST(CreateMachineErrors, FailureKeepsThePrefixInForce) {
  TempPrefix prefix;
  // Every bad prefix is placed in the parent of the active prefix, so none of them overlaps it.
  const std::string parent = fs::path(prefix.dir()).parent_path().string();
  // A regular file where a folder is needed makes the first case fail with path-not-found and an
  // error naming that file.
  prefix.WriteHostFile(parent + "/plain-file", "x");
  // Each case breaks one option; the expected text is the bad value itself, or the option's name
  // when the value is empty.
  const struct {
    CreateMachineOptions options;
    uint32_t code;
    std::string mentions;
  } cases[] = {
      {{.prefix = parent + "/plain-file/new"}, kErrorPathNotFound, parent + "/plain-file"},
      {{.prefix = parent + "/a", .os = "3.1"}, kErrorInvalidParameter, "3.1"},
      {{.prefix = parent + "/b", .user = "a\\b"}, kErrorInvalidParameter, "a\\b"},
      {{.prefix = parent + "/c", .user = ""}, kErrorInvalidParameter, "user"},
      {{.prefix = ""}, kErrorInvalidParameter, "prefix"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.prefix + " " + c.options.os + " " + c.options.user);
    std::string error;
    EXPECT_FALSE(CreateMachine(c.options, &error));
    EXPECT_EQ(GetLastError(), c.code);
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    // After each failure the active prefix is still the TempPrefix one, and no machine.ini appears
    // at the rejected prefix.
    EXPECT_EQ(PrefixDir(), prefix.dir());
    EXPECT_FALSE(fs::exists(c.options.prefix + "/machine.ini"));
  }
}

// A spec is letter:type followed by comma-separated size= and host= options; the letter and type
// ignore case.
TEST(ExtraDrives, SpecsAreReadOrRefusedWithAReason) {
  const struct {
    const char* spec;
    char letter;
    DriveType type;
    uint64_t size;
    const char* host;
  } good[] = {
      {"D:fixed", 'D', DriveType::kFixed, 0, ""},
      {"e:removable,size=64M", 'E', DriveType::kRemovable, 64ull << 20, ""},
      {"F:cdrom,size=4096,host=/srv/a,b", 'F', DriveType::kCdrom, 4096, "/srv/a,b"},
      {"G:FIXED,host=/x", 'G', DriveType::kFixed, 0, "/x"},
  };
  // size=64M gives 64 << 20 = 67108864 bytes, while a bare number such as 4096 is taken as bytes;
  // a comma after host= stays part of the path, as in /srv/a,b.
  for (const auto& c : good) {
    SCOPED_TRACE(c.spec);
    ExtraDrive drive;
    std::string error;
    ASSERT_TRUE(ParseExtraDrive(c.spec, &drive, &error)) << error;
    EXPECT_EQ(drive.drive.letter, c.letter);
    EXPECT_EQ(drive.drive.type, c.type);
    EXPECT_EQ(drive.drive.size, c.size);
    EXPECT_EQ(drive.host_folder, c.host);
  }
  // Every bad spec is refused, and the error quotes it in full; they cover a missing type, a
  // non-letter, the letter C, unknown types and options, a zero size, an unknown size unit and a
  // relative host.
  for (const char* bad : {"D", "D:", "1:fixed", "C:fixed", "z:remote", "D:floppy",
                          "D:fixed,size=0", "D:fixed,size=12Q", "D:fixed,host=relative",
                          "D:fixed,colour=red"}) {
    SCOPED_TRACE(bad);
    ExtraDrive drive;
    std::string error;
    EXPECT_FALSE(ParseExtraDrive(bad, &drive, &error));
    EXPECT_NE(error.find(bad), std::string::npos) << error;
  }
}

TEST(ExtraDrives, MapToTheirFoldersAndReportTheirOwnSpace) {
  // The process id in the folder name keeps runs that overlap apart.
  const std::string host_folder =
      fs::temp_directory_path().string() + "/kst-extra-" + std::to_string(getpid());
  fs::create_directories(host_folder);
  CreateMachineOptions options;
  ExtraDrive small, shared;
  // A null error pointer is accepted when the caller does not want the text.
  ASSERT_TRUE(ParseExtraDrive("D:fixed,size=1M", &small, nullptr));
  ASSERT_TRUE(ParseExtraDrive("E:removable,host=" + host_folder, &shared, nullptr));
  options.drives = {small, shared};
  TempPrefix prefix(options);
  // The extra drives appear between the built-in C and Z, listed in letter order.
  EXPECT_EQ(LogicalDriveStrings(), (std::vector<std::string>{"C:\\", "D:\\", "E:\\", "Z:\\"}));
  EXPECT_EQ(GetDriveType("D:\\"), DriveType::kFixed);
  EXPECT_EQ(GetDriveType("E:\\"), DriveType::kRemovable);
  // A drive without host= is backed by drive_<letter> inside the prefix; one with host= maps onto
  // that folder, so a file put on E: appears there.
  EXPECT_EQ(prefix.Host("D:\\a.txt"), prefix.dir() + "/drive_d/a.txt");
  prefix.Put("E:\\b.txt", "on the host folder");
  EXPECT_EQ(ReadHostFile(host_folder + "/b.txt"), "on the host folder");

  // With size=1M the empty drive reports 1048576 bytes both total and free to the caller.
  uint64_t caller = 0, total = 0, free_bytes = 0;
  ASSERT_TRUE(GetDiskFreeSpace("D:\\", &caller, &total, &free_bytes));
  EXPECT_EQ(total, 1u << 20);
  EXPECT_EQ(caller, 1u << 20);
  prefix.Put("D:\\sub\\quarter.bin", std::string(256 * 1024, 'q'));
  ASSERT_TRUE(GetDiskFreeSpace("D:\\sub", &caller, &total, &free_bytes));
  // Writing 262144 bytes leaves 1048576 - 262144 = 786432 (768 KiB); asking for a subfolder
  // reports the same drive's space.
  EXPECT_EQ(caller, 768u * 1024);
  EXPECT_EQ(free_bytes, 768u * 1024);
  // A drive without a size has its disk's own space.
  ASSERT_TRUE(GetDiskFreeSpace("E:\\", &caller, &total, &free_bytes));
  // E has no size, so its total comes from the host disk and is only checked to be larger than 1
  // MiB.
  EXPECT_GT(total, 1u << 20);
  fs::remove_all(host_folder);
}

}  // namespace
}  // namespace kst::platform
