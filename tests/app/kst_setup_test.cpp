// kst-setup: copies what was built under its Windows names and writes the
// installer's values.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/install_registration.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/registry.h"
#include "tests/support/temp_prefix.h"

namespace kst::app {
namespace {

using platform::RegRoot;
using testing::RunTool;
using testing::TempPrefix;
using testing::ToolPath;

namespace fs = std::filesystem;

// prefix_ is a new machine prefix for each test. FakeBuild and NoData make their folders beside
// the prefix folder, at prefix/../fakebin and prefix/../nodata.
class KstSetupTest : public ::testing::Test {
 protected:
  // A build folder holding only some programs of the suite, and the runtime
  // libraries unless told otherwise.
  std::string FakeBuild(bool with_libraries = true) {
    // A folder outside the machine prefix, as a real build folder would be.
    const std::string bin = prefix_.dir() + "/../fakebin";
    prefix_.WriteHostFile(bin + "/KstApp.exe", "program");
    prefix_.WriteHostFile(bin + "/qsscan.dll", "library");
    prefix_.WriteHostFile(bin + "/regsvr32.exe", "tool");
    prefix_.WriteHostFile(bin + "/bkimage2.dat", "skin");
    prefix_.WriteHostFile(bin + "/kst_para.ini", "[btnkst]");
    if (with_libraries) {
      // Each runtime library is present but empty.
      for (const char* library : kRuntimeLibraries) prefix_.WriteHostFile(bin + "/" + library, "");
    }
    return bin;
  }
  // A data folder without sample sources.
  std::string NoData() {
    const std::string data = prefix_.dir() + "/../nodata";
    fs::create_directories(data);
    return data;
  }
  TempPrefix prefix_;
};

// Installs a partial build with language id 9. Built files land in the program folder,
// regsvr32.exe in system32, and IdleHook.dll, which was not built, is absent.
TEST_F(KstSetupTest, InstallsWhatWasBuiltAndWritesTheInstallersValues) {
  const auto result = RunTool(
      {ToolPath("kst-setup"), "--from", FakeBuild(), "--data", NoData(), "--langid", "9"},
      prefix_.dir());
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(core::PathKind("C:\\Program Files\\Kestrel\\KstApp.exe"), 0);
  EXPECT_EQ(core::PathKind("C:\\Program Files\\Kestrel\\qsscan.dll"), 0);
  EXPECT_EQ(core::PathKind("C:\\Program Files\\Kestrel\\IdleHook.dll"), -1);  // not built
  // The skin and its layout.
  EXPECT_EQ(core::PathKind("C:\\Program Files\\Kestrel\\bkimage2.dat"), 0);
  EXPECT_EQ(core::PathKind("C:\\Program Files\\Kestrel\\kst_para.ini"), 0);
  EXPECT_EQ(core::PathKind("C:\\Windows\\system32\\regsvr32.exe"), 0);
  for (const char* library : kRuntimeLibraries)
    EXPECT_EQ(core::PathKind(std::string("C:\\Program Files\\Kestrel\\") + library), 0);
  // kst_platform.dll is not in the fake build. The refusal test below shows it cannot be installed
  // without the runtime libraries.
  EXPECT_EQ(core::PathKind("C:\\Windows\\system32\\kst_platform.dll"), 0);
  // kgdownload is made as a folder (PathKind 1) even when the data folder is empty.
  EXPECT_EQ(core::PathKind("C:\\Program Files\\Kestrel\\kgdownload"), 1);
  EXPECT_EQ(core::ReadRegString(RegRoot::kLocalMachine, core::kSettingsKey, core::setting::kDir),
            "C:\\Program Files\\Kestrel");
  EXPECT_EQ(core::ReadRegString(RegRoot::kLocalMachine, core::kSettingsKey, core::setting::kLangId),
            "9");
  // Only checks that an update URL was written, not its value.
  EXPECT_NE(core::ReadRegString(RegRoot::kLocalMachine, core::kSettingsKey, "updateurl"), "");
  // The copy on the host must carry the owner's execute bit.
  const auto perms =
      fs::status(prefix_.Host("C:\\Program Files\\Kestrel\\KstApp.exe")).permissions();
  EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
}

// Without the runtime libraries, setup exits with 2 and removes or never makes the program folder.
TEST_F(KstSetupTest, ABuildWithoutItsRuntimeLibrariesIsRefused) {
  const auto result = RunTool(
      {ToolPath("kst-setup"), "--from", FakeBuild(false), "--data", NoData()}, prefix_.dir());
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.output.find("cannot install kst_platform.dll"), std::string::npos)
      << result.output;
  EXPECT_EQ(core::PathKind("C:\\Program Files\\Kestrel"), -1) << "nothing is left behind";
}

TEST_F(KstSetupTest, RefusesBadValuesBeforeInstallingAnything) {
  const std::string bin = FakeBuild();
  const std::string data = NoData();
  // Rejected langid values: not a number, negative, one past 65535, too big for any integer type,
  // and empty. The last two cases cover a missing --data folder and a missing --from folder.
  const struct {
    std::string from, data, langid;
    std::string says;
  } cases[] = {
      {bin, data, "de", "--langid takes a whole number from 0 to 65535"},
      {bin, data, "-7", "--langid takes"},
      {bin, data, "65536", "--langid takes"},
      {bin, data, "99999999999999999999", "--langid takes"},
      {bin, data, "", "--langid takes"},
      {bin, "/nonexistent", "7", "--data /nonexistent is not a folder"},
      {"/nonexistent", data, "7", "--from /nonexistent is not a folder"},
  };
  for (const auto& c : cases) {
    const auto result = RunTool({ToolPath("kst-setup"), "--from", c.from, "--data", c.data,
                                 "--langid", c.langid},
                                prefix_.dir());
    EXPECT_EQ(result.exit_code, 2) << c.says;
    // rfind at position 0 tests that the output begins with "kst-setup: " followed by the expected
    // words.
    EXPECT_EQ(result.output.rfind("kst-setup: " + c.says, 0), 0u) << result.output;
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
  }
  // After all the refusals no program folder exists, so every value is checked before copying
  // starts.
  EXPECT_EQ(core::PathKind("C:\\Program Files\\Kestrel"), -1);
}

TEST_F(KstSetupTest, BuildsTheSampleDatabases) {
  // With no --from or --data, the tool's default build and data folders are used, and the sample
  // databases are built into kgdownload.
  const auto result = RunTool({ToolPath("kst-setup")}, prefix_.dir());
  ASSERT_EQ(result.exit_code, 0) << result.output;
  for (const char* name : {"kgseed.dat", "kgwseed.dat", "qshn.dat", "qshn2.dat"}) {
    EXPECT_EQ(core::PathKind(std::string("C:\\Program Files\\Kestrel\\kgdownload\\") + name), 0)
        << name;
  }
}

// The pages go where man looks for the user who installs, whatever PATH
// holds, and a second install adds nothing twice.
TEST_F(KstSetupTest, ManPagesGoWhereManFindsThemForTheUser) {
  const std::string bin = FakeBuild();
  const std::string pages = bin + "/../share/man/man1";
  // A page with just a title and a name section, enough for man -w to find it by name.
  prefix_.WriteHostFile(pages + "/kst-fake.1",
                        ".TH KST-FAKE 1\n.SH NAME\nkst-fake \\- a tool of the test\n");
  const std::string home = prefix_.dir() + "/../home";
  fs::create_directories(home);
  // The user's .manpath has no final newline. The expected text below shows the tool adds one
  // before its own block and keeps the user's lines.
  prefix_.WriteHostFile(home + "/.manpath", "# the user's own line\nMANDATORY_MANPATH /opt/x/man");
  // With XDG_DATA_HOME empty, the pages are expected under HOME/.local/share/man.
  const std::map<std::string, std::string> env = {{"HOME", home}, {"XDG_DATA_HOME", ""}};
  const std::vector<std::string> install = {
      ToolPath("kst-setup"), "--from", bin, "--data", NoData(), "--man-pages"};
  // Each run reports exactly one page. The .manpath check after both runs shows only one added
  // block.
  for (int run = 0; run < 2; ++run) {
    const auto result = RunTool(install, prefix_.dir(), env);
    ASSERT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("installed 1 manual pages"), std::string::npos) << result.output;
  }
  // HOME was given with "..", and the expected folder is its resolved form.
  const std::string folder = fs::canonical(home).string() + "/.local/share/man";
  EXPECT_TRUE(fs::is_regular_file(folder + "/man1/kst-fake.1"));
  const std::string added =
      "# The Kestrel tools' manual pages (kst-setup --man-pages)\nMANDATORY_MANPATH\t" + folder;
  EXPECT_EQ(testing::ReadHostFile(home + "/.manpath"),
            "# the user's own line\nMANDATORY_MANPATH /opt/x/man\n" + added + "\n");
  // A root shell's PATH leads man to no folder below HOME.
  const auto man = RunTool({"/usr/bin/env", "-u", "MANPATH", "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
                            "HOME=" + home, "man", "-w", "kst-fake"},
                           prefix_.dir());
  EXPECT_EQ(man.exit_code, 0) << man.output;
  EXPECT_EQ(man.output, folder + "/man1/kst-fake.1\n");
}

// --man-pages with a build that holds no pages exits with 2 before installing anything.
TEST_F(KstSetupTest, ManPagesThatWereNotBuiltRefuseTheInstall) {
  const auto result =
      RunTool({ToolPath("kst-setup"), "--from", FakeBuild(), "--data", NoData(), "--man-pages"},
              prefix_.dir(), {{"HOME", prefix_.dir() + "/../home"}});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.output.find("no manual pages were built"), std::string::npos) << result.output;
  EXPECT_EQ(core::PathKind("C:\\Program Files\\Kestrel"), -1) << "nothing is left behind";
}

// A missing prefix folder is refused with a hint to run kst-machine create. A prefix whose user is
// not an administrator is refused too.
TEST(KstSetupRefusalTest, NeedsAPrefixAndAnAdministrator) {
  const std::string nowhere = fs::temp_directory_path().string() + "/kst-setup-no-prefix";
  const auto missing = RunTool({ToolPath("kst-setup")}, nowhere);
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.output.find("kst-machine create"), std::string::npos) << missing.output;

  platform::CreateMachineOptions options;
  options.admin = false;
  TempPrefix user_prefix(options);
  const auto refused = RunTool({ToolPath("kst-setup")}, user_prefix.dir());
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.output.find("administrator"), std::string::npos) << refused.output;
  // Refused before anything was copied.
  for (const char* left : {"drive_c/Program Files/Kestrel", "drive_c/Windows/system32/regsvr32.exe",
                           "drive_c/Windows/explorer.exe"}) {
    EXPECT_FALSE(fs::exists(user_prefix.dir() + "/" + left)) << left;
  }
}

}  // namespace
}  // namespace kst::app
