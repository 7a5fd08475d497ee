// Which prefix a process uses, and what it makes of that prefix's machine.ini.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/machine.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {
namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::RunTool;
using testing::TempPrefix;
using testing::ToolPath;

// Tests how a process picks its prefix and how that prefix's machine.ini is read. UsePrefix wins
// over KESTREL_PREFIX; without either, a program lying inside a prefix (a folder with dosdevices)
// uses that prefix, and otherwise the default under HOME/.local/share/kestrel. These cases run the
// machine_probe tool as a child process and pick its key=value output lines apart with Field. The
// ini tests load a created machine back, show that Machine() stays cached until UsePrefix, and
// damage single entries, expecting a one-line error and a default xp machine in the same prefix.
std::string Field(const std::string& output, const std::string& name) {
  size_t at = output.find(name + "=");
  if (at == std::string::npos) return "<no " + name + ">";
  at += name.size() + 1;
  // If the field is on the last line with no newline, find returns npos and substr keeps the rest
  // of the output.
  return output.substr(at, output.find('\n', at) - at);
}

// Copies the probe program into `host_dir`, returning its new path.
std::string PlaceProbe(const std::string& host_dir) {
  fs::create_directories(host_dir);
  const std::string path = host_dir + "/machine_probe";
  // overwrite_existing lets a probe be placed again where one already is.
  fs::copy_file(ToolPath("machine_probe"), path, fs::copy_options::overwrite_existing);
  return path;
}

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // Only a variable that was set is remembered, so one that was unset is removed again in the
    // destructor, not set to empty.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // The caller's pointer is kept, so the string must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(MachinePrefix, UsePrefixWinsOverEnvironmentUntilCleared) {
  TempPrefix prefix;
  const std::string other = fs::path(prefix.dir()).parent_path().string() + "/other";
  // Both sources carry trailing slashes, prefix.dir() plus // and other plus /, to check that they
  // are dropped.
  ScopedEnv env("KESTREL_PREFIX", other + "/");
  UsePrefix(prefix.dir() + "//");
  EXPECT_EQ(PrefixDir(), prefix.dir());
  // An empty string clears the override and hands the choice back to KESTREL_PREFIX.
  UsePrefix("");
  EXPECT_EQ(PrefixDir(), other);  // trailing slash dropped
  // Puts the TempPrefix prefix back in force for the rest of the test.
  UsePrefix(prefix.dir());
}

TEST(MachinePrefix, ProgramInsidePrefixFindsItUnlessEnvironmentSaysOtherwise) {
  TempPrefix prefix;
  TempPrefix elsewhere;
  const std::string probe = PlaceProbe(prefix.dir() + "/drive_c/Program Files/Probe");
  // The probe reports a canonical path, so the expected value is canonicalised too; its module
  // line shows the host file mapped to its drive C name.
  const std::string expected = fs::canonical(prefix.dir()).string();

  testing::ToolResult found = RunTool({probe}, "");
  ASSERT_EQ(found.exit_code, 0) << found.output;
  EXPECT_EQ(Field(found.output, "prefix"), expected);
  EXPECT_EQ(Field(found.output, "module"), "C:\\Program Files\\Probe\\machine_probe");

  // Given elsewhere's directory, the child reports that prefix even though the program lies inside
  // the first one.
  testing::ToolResult told = RunTool({probe}, elsewhere.dir());
  ASSERT_EQ(told.exit_code, 0) << told.output;
  EXPECT_EQ(Field(told.output, "prefix"), elsewhere.dir());
}

TEST(MachinePrefix, ProgramOutsideAnyPrefixUsesTheHomeDefault) {
  TempPrefix scratch;
  const std::string home = fs::path(scratch.dir()).parent_path().string() + "/home";
  fs::create_directories(home);
  // HOME is replaced only for the child, so the default ends up in a folder the test controls.
  testing::ToolResult result = RunTool({ToolPath("machine_probe")}, "", {{"HOME", home}});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(Field(result.output, "prefix"), home + "/.local/share/kestrel");
}

TEST(MachinePrefix, FolderWithoutDosdevicesIsNotAPrefix) {
  TempPrefix prefix;
  // Removing both symlinks and then the empty dosdevices folder leaves a folder that no longer
  // counts as a prefix, so the probe inside it takes the HOME default.
  fs::remove(prefix.dir() + "/dosdevices/c:");
  fs::remove(prefix.dir() + "/dosdevices/z:");
  fs::remove(prefix.dir() + "/dosdevices");
  const std::string probe = PlaceProbe(prefix.dir() + "/bin");
  const std::string home = fs::path(prefix.dir()).parent_path().string() + "/home";
  testing::ToolResult result = RunTool({probe}, "", {{"HOME", home}});
  EXPECT_EQ(Field(result.output, "prefix"), home + "/.local/share/kestrel");
}

TEST(MachineIni, CreatedMachineLoadsBack) {
  // Every field differs from the defaults, including a user name with a space, so the load shows
  // each of them round-trips.
  TempPrefix prefix({.prefix = "", .os = "2000", .user = "Ann Lee", .admin = false});
  std::string error;
  std::optional<MachineInfo> info = LoadMachine(&error);
  ASSERT_TRUE(info) << error;
  EXPECT_EQ(info->prefix, prefix.dir());
  EXPECT_EQ(info->os.platform_id, kPlatformNt);
  EXPECT_EQ(info->os.major, 5);
  EXPECT_EQ(info->os.minor, 0);
  EXPECT_EQ(info->os.build, 2195);
  EXPECT_EQ(info->os.name, "2000");
  EXPECT_EQ(info->user_name, "Ann Lee");
  EXPECT_FALSE(info->computer_name.empty());
  // The computer name is generated, so only that it is non-empty and at most 15 characters is
  // checked.
  EXPECT_LE(info->computer_name.size(), 15u);
  EXPECT_FALSE(info->admin);
  // A fresh machine has exactly two drives, C then Z.
  ASSERT_EQ(info->drives.size(), 2u);
  EXPECT_EQ(info->drives[0].letter, 'C');
  EXPECT_EQ(info->drives[0].type, DriveType::kFixed);
  EXPECT_EQ(info->drives[1].letter, 'Z');
}

TEST(MachineIni, MachineIsCachedUntilUsePrefix) {
  TempPrefix prefix({.prefix = "", .user = "first"});
  const MachineInfo& before = Machine();
  EXPECT_EQ(before.user_name, "first");
  const std::string ini = prefix.dir() + "/machine.ini";
  std::string text = ReadHostFile(ini);
  // Replaces the 10 characters of User=first in place.
  text.replace(text.find("User=first"), 10, "User=second");
  prefix.WriteHostFile(ini, text);
  EXPECT_EQ(Machine().user_name, "first");
  UsePrefix(prefix.dir());
  EXPECT_EQ(Machine().user_name, "second");
  EXPECT_EQ(before.user_name, "first");  // earlier references stay valid
}

// References handed out by Machine() must survive another thread switching
// prefixes underneath.
TEST(MachineIni, SwitchingPrefixesWhileOtherThreadsReadIsSafe) {
  // The reader thread copies user_name out of each reference and counts anything other than the
  // two users, or an empty prefix, as bad.
  TempPrefix one({.prefix = "", .user = "one"});
  TempPrefix two({.prefix = "", .user = "two"});
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread reader([&] {
    while (!stop) {
      const MachineInfo& m = Machine();
      const std::string user = m.user_name;
      if (user != "one" && user != "two") ++bad;
      if (PrefixDir().empty()) ++bad;
    }
  });
  // 300 switches: even i selects two, odd i selects one.
  for (int i = 0; i < 300; ++i) UsePrefix(i % 2 ? one.dir() : two.dir());
  stop = true;
  reader.join();
  EXPECT_EQ(bad, 0);
}

// The first match of find in a created os 98 machine.ini is replaced by replace.
struct DamageCase {
  const char* label;
  const char* find;  // text of a valid machine.ini to replace
  const char* replace;
  const char* reason;  // part of the error text
};

// Keeps the raw bytes of the case out of the registered test names.
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.label; }

class MachineIniDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(MachineIniDamage, FailsNamingTheFileAndFallsBack) {
  const DamageCase& c = GetParam();
  TempPrefix prefix({.prefix = "", .os = "98"});
  const std::string ini = prefix.dir() + "/machine.ini";
  std::string text = ReadHostFile(ini);
  size_t at = text.find(c.find);
  ASSERT_NE(at, std::string::npos) << text;
  // An empty replace deletes the entry, as in MissingBuild.
  text.replace(at, std::string(c.find).size(), c.replace);
  prefix.WriteHostFile(ini, text);
  // UsePrefix drops the cached machine, so the damaged file is read.
  UsePrefix(prefix.dir());

  std::string error;
  EXPECT_FALSE(LoadMachine(&error));
  EXPECT_NE(error.find(ini), std::string::npos) << error;
  EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  // The error must fit on one line.
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  // Ports keep working on a default machine in the same prefix.
  EXPECT_EQ(Machine().os.name, "xp");
  EXPECT_EQ(Machine().prefix, prefix.dir());
  EXPECT_TRUE(IsNt());
}

// Test names are the labels; the os 98 ini is used because its text contains Platform=1, Major=4
// and Build=1998, which the cases search for.
INSTANTIATE_TEST_SUITE_P(
    Cases, MachineIniDamage,
    ::testing::Values(DamageCase{"NoSection", "[Machine]", "[Mashine]", "[Machine]"},
                      DamageCase{"PlatformOutOfRange", "Platform=1", "Platform=3", "Platform"},
                      DamageCase{"MajorNotANumber", "Major=4", "Major=4x", "Major"},
                      DamageCase{"MissingBuild", "Build=1998", "", "Build"},
                      DamageCase{"EmptyUser", "User=user", "User=", "User"},
                      DamageCase{"AdminNotYesNo", "Admin=yes", "Admin=maybe", "Admin"},
                      DamageCase{"BadDriveType", "C=fixed", "C=floppy", "drive C"},
                      DamageCase{"NoDrives", "[Drives]", "[Other]", "Drives"}),
    [](const auto& info) { return std::string(info.param.label); });

// A prefix that does not exist and a prefix without machine.ini both fail to load, with the
// missing path in the error; the default machine keeps the requested prefix, the user name "user"
// and admin rights.
TEST(MachineIni, MissingPrefixOrIniFallsBackToDefaultMachine) {
  TempPrefix prefix;
  const std::string missing = prefix.dir() + "/nowhere";
  UsePrefix(missing);
  std::string error;
  EXPECT_FALSE(LoadMachine(&error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;
  EXPECT_EQ(Machine().prefix, missing);
  EXPECT_EQ(Machine().user_name, "user");
  EXPECT_TRUE(IsAdmin());

  fs::remove(prefix.dir() + "/machine.ini");
  UsePrefix(prefix.dir());
  EXPECT_FALSE(LoadMachine(&error));
  EXPECT_NE(error.find(prefix.dir() + "/machine.ini"), std::string::npos) << error;
}

}  // namespace
}  // namespace kst::platform
