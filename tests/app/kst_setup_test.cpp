// kst-setup: copies what was built under its Windows names and writes the
// installer's values.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/paths.h"
#include "app/setting_names.h"
#include "app/settings_store.h"
#include "platform/registry.h"
#include "tests/support/temp_prefix.h"

namespace kst::app {
namespace {

using platform::RegRoot;
using testing::RunTool;
using testing::TempPrefix;
using testing::ToolPath;

namespace fs = std::filesystem;

class KstSetupTest : public ::testing::Test {
 protected:
  // A build folder holding only some programs of the suite.
  std::string FakeBuild() {
    const std::string bin = prefix_.dir() + "/../fakebin";
    prefix_.WriteHostFile(bin + "/KstApp.exe", "program");
    prefix_.WriteHostFile(bin + "/qsscan.dll", "library");
    prefix_.WriteHostFile(bin + "/regsvr32.exe", "tool");
    return bin;
  }
  TempPrefix prefix_;
};

TEST_F(KstSetupTest, InstallsWhatWasBuiltAndWritesTheInstallersValues) {
  const auto result = RunTool(
      {ToolPath("kst-setup"), "--from", FakeBuild(), "--data", "/nonexistent", "--langid", "9"},
      prefix_.dir());
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(PathKind("C:\\Program Files\\Kestrel\\KstApp.exe"), 0);
  EXPECT_EQ(PathKind("C:\\Program Files\\Kestrel\\qsscan.dll"), 0);
  EXPECT_EQ(PathKind("C:\\Program Files\\Kestrel\\IdleHook.dll"), -1);  // not built
  EXPECT_EQ(PathKind("C:\\Windows\\system32\\regsvr32.exe"), 0);
  EXPECT_EQ(PathKind("C:\\Program Files\\Kestrel\\kgdownload"), 1);
  EXPECT_EQ(ReadRegString(RegRoot::kLocalMachine, kSettingsKey, setting::kDir),
            "C:\\Program Files\\Kestrel");
  EXPECT_EQ(ReadRegString(RegRoot::kLocalMachine, kSettingsKey, setting::kLangId), "9");
  EXPECT_NE(ReadRegString(RegRoot::kLocalMachine, kSettingsKey, "updateurl"), "");
  const auto perms =
      fs::status(prefix_.Host("C:\\Program Files\\Kestrel\\KstApp.exe")).permissions();
  EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(KstSetupTest, BuildsTheSampleDatabases) {
  const auto result = RunTool({ToolPath("kst-setup")}, prefix_.dir());
  ASSERT_EQ(result.exit_code, 0) << result.output;
  for (const char* name : {"kgseed.dat", "kgwseed.dat", "qshn.dat", "qshn2.dat"}) {
    EXPECT_EQ(PathKind(std::string("C:\\Program Files\\Kestrel\\kgdownload\\") + name), 0) << name;
  }
}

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
}

}  // namespace
}  // namespace kst::app
