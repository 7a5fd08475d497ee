/*
 * Runs the kst-settings tool as a child process in an installed prefix. It checks what the tool
 * writes to kst_sys.ini and the registry, and what the tool prints. Each Run puts the tool's path
 * before the arguments and runs it with the prefix folder.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/login_record.h"
#include "tests/app/app_fixture.h"

namespace kst::app {
namespace {

using testing::kInstallDir;
using testing::RunTool;
using testing::ToolPath;

class KstSettingsToolTest : public testing::InstalledAppTest {
 protected:
  testing::ToolResult Run(std::vector<std::string> args) const {
    args.insert(args.begin(), ToolPath("kst-settings"));
    platform::CloseRegistryHives();  // the tool writes the same hives
    return RunTool(args, prefix_->dir());
  }
};

TEST_F(KstSettingsToolTest, SetGetAndClearAnIntegerSetting) {
  auto set = Run({"set", "pps", "1"});
  ASSERT_EQ(set.exit_code, 0) << set.output;
  // The ini line is checked in its stored form, while get prints the plain number.
  EXPECT_NE(IniText().find("pps=0100000001"), std::string::npos) << IniText();
  EXPECT_EQ(Run({"get", "pps"}).output, "1\n");
  ASSERT_EQ(Run({"clear", "pps"}).exit_code, 0);
  const auto get = Run({"get", "pps"});
  EXPECT_EQ(get.exit_code, 0);
  // Clearing a setting is not an error: get still exits 0 and reports "not set".
  EXPECT_EQ(get.output, "not set\n");
}

TEST_F(KstSettingsToolTest, StringAndRegistrySettings) {
  ASSERT_EQ(Run({"set", "basedir", "C:\\My Secure Folder"}).exit_code, 0);
  // Key names match without case: the value was set as "basedir" and is read as "BaseDir".
  EXPECT_EQ(Run({"get", "BaseDir"}).output, "C:\\My Secure Folder\n");
  ASSERT_EQ(Run({"set", "delline", "C:\\a|C:\\b"}).exit_code, 0);
  // delline is stored in the HKCU registry key, not the ini, and keeps its bars as given.
  EXPECT_EQ(ReadRegString(platform::RegRoot::kCurrentUser, kSettingsKey, "delline"), "C:\\a|C:\\b");
  ASSERT_EQ(Run({"set", "numpwdp", "12"}).exit_code, 0);
  EXPECT_EQ(Run({"get", "numpwdp"}).output, "12\n");
  ASSERT_EQ(Run({"clear", "numpwdp"}).exit_code, 0);
  EXPECT_EQ(Run({"get", "numpwdp"}).output, "not set\n");
  const auto list = Run({"list"});
  EXPECT_EQ(list.exit_code, 0);
  EXPECT_NE(list.output.find("basedir=C:\\My Secure Folder\n"), std::string::npos) << list.output;
  // list prints every known key, with "(not set)" for those that have no value.
  EXPECT_NE(list.output.find("stscan=(not set)\n"), std::string::npos);
}

TEST_F(KstSettingsToolTest, LoginPrintsTheRecordsFields) {
  LoginRecord record{};
  SetRecordText(record.user_name, "alice");
  record.idle_minutes = 15;
  SetRecordText(record.secure_folder_path, "C:\\SF");
  ASSERT_TRUE(SaveLoginRecord(record));
  const auto login = Run({"login"});
  ASSERT_EQ(login.exit_code, 0);
  EXPECT_NE(login.output.find("stored=yes\nuser_name=alice\nidle_minutes=15\n"), std::string::npos)
      << login.output;
  EXPECT_NE(login.output.find("secure_folder_path=C:\\SF\n"), std::string::npos);
}

TEST_F(KstSettingsToolTest, MistakesGiveOneLineAndExitCodeTwo) {
  const std::vector<std::vector<std::string>> mistakes = {
      {"get", "nosuchkey"}, {"set", "pps", "one"}, {"set", "option", "00"}};
  for (const auto& args : mistakes) {
    const auto result = Run(args);
    EXPECT_EQ(result.exit_code, 2) << args[1];
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
  }
  // Without the HKLM "dir" value the tool cannot locate kst_sys.ini. Ini-backed get, set and list
  // must then fail with a message naming "dir".
  ASSERT_TRUE(DeleteRegValue(platform::RegRoot::kLocalMachine, kSettingsKey, setting::kDir));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"get", "pps"}, {"set", "pps", "1"}, {"list"}}) {
    const auto result = Run(args);
    EXPECT_EQ(result.exit_code, 2) << args[0];
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
    EXPECT_NE(result.output.find("\"dir\""), std::string::npos) << result.output;
  }
  // Registry values need no kst_sys.ini, so "dir" itself can be set again.
  ASSERT_EQ(Run({"set", "dir", kInstallDir}).exit_code, 0);
  // "not set" shows that the earlier set of pps, made while "dir" was missing, wrote nothing.
  EXPECT_EQ(Run({"get", "pps"}).output, "not set\n");
}

}  // namespace
}  // namespace kst::app
