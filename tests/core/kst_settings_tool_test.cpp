/*
 * Runs the kst-settings command-line tool as a separate process inside the fixture's installed
 * prefix. It checks the tool's printed lines, its exit codes, and the ini file or registry values
 * it leaves behind. Every call goes through Run, which puts the tool's path first and closes this
 * process's registry hives before the child starts, because both sides write the same hives. A
 * last test holds docs/settings.md to the AllSettings table the tool reports from.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/login_record.h"
#include "tests/core/installed_app_fixture.h"

namespace kst::core {
namespace {

using testing::kInstallDir;
using testing::RunTool;
using testing::ToolPath;

class KstSettingsToolTest : public testing::InstalledAppTest {
 protected:
  // Takes the arguments by value so the tool path can be put in front without touching the
  // caller's list.
  testing::ToolResult Run(std::vector<std::string> args) const {
    args.insert(args.begin(), ToolPath("kst-settings"));
    platform::CloseRegistryHives();  // the tool writes the same hives
    return RunTool(args, prefix_->dir());
  }
};

TEST_F(KstSettingsToolTest, SetGetAndClearAnIntegerSetting) {
  auto set = Run({"set", "pps", "1"});
  ASSERT_EQ(set.exit_code, 0) << set.output;
  // The program reads the switch only when it starts: the user is told.
  EXPECT_EQ(set.output,
            "pps is read when KstApp.exe starts: a running one keeps the old value until its "
            "next start\n");
  // An integer is stored as four value bytes and then one checksum byte, all in hex: 1 gives 01 00
  // 00 00 with checksum 01.
  EXPECT_NE(IniText().find("pps=0100000001"), std::string::npos) << IniText();
  EXPECT_EQ(Run({"get", "pps"}).output, "1\n");
  // Clearing exits 0, and a later get also exits 0 with "not set", so an absent value is not an
  // error.
  ASSERT_EQ(Run({"clear", "pps"}).exit_code, 0);
  const auto get = Run({"get", "pps"});
  EXPECT_EQ(get.exit_code, 0);
  EXPECT_EQ(get.output, "not set\n");
}

TEST_F(KstSettingsToolTest, StringAndRegistrySettings) {
  const auto basedir = Run({"set", "basedir", "C:\\My Secure Folder"});
  ASSERT_EQ(basedir.exit_code, 0);
  // Unlike pps, basedir prints no notice; the next get shows that names match in any case.
  EXPECT_EQ(basedir.output, "") << "read whenever it is used";
  EXPECT_EQ(Run({"get", "BaseDir"}).output, "C:\\My Secure Folder\n");
  ASSERT_EQ(Run({"set", "delline", "C:\\a|C:\\b"}).exit_code, 0);
  // delline goes to the current user's registry rather than kst_sys.ini, so the test reads it back
  // directly without the tool.
  EXPECT_EQ(ReadRegString(platform::RegRoot::kCurrentUser, kSettingsKey, "delline"), "C:\\a|C:\\b");
  ASSERT_EQ(Run({"set", "numpwdp", "12"}).exit_code, 0);
  EXPECT_EQ(Run({"get", "numpwdp"}).output, "12\n");
  ASSERT_EQ(Run({"clear", "numpwdp"}).exit_code, 0);
  EXPECT_EQ(Run({"get", "numpwdp"}).output, "not set\n");
  const auto list = Run({"list"});
  EXPECT_EQ(list.exit_code, 0);
  EXPECT_NE(list.output.find("basedir=C:\\My Secure Folder\n"), std::string::npos) << list.output;
  // list shows an unset setting as "(not set)", followed by a line indented four spaces with its
  // meaning, its allowed values and, for settings read at start, the start notice.
  EXPECT_NE(list.output.find("stscan=(not set)\n    Scheduled System Scans. Values: 0 off, 1 on. "
                             "Read when KstApp.exe starts.\n"),
            std::string::npos)
      << list.output;
}

TEST_F(KstSettingsToolTest, LoginPrintsTheRecordsFields) {
  LoginRecord record{};
  SetRecordText(record.user_name, "alice");
  record.idle_minutes = 15;
  SetRecordText(record.secure_folder_path, "C:\\SF");
  ASSERT_TRUE(SaveLoginRecord(record));
  // The output begins stored=yes and then prints name=value lines, with user_name and idle_minutes
  // adjacent.
  const auto login = Run({"login"});
  ASSERT_EQ(login.exit_code, 0);
  EXPECT_NE(login.output.find("stored=yes\nuser_name=alice\nidle_minutes=15\n"), std::string::npos)
      << login.output;
  EXPECT_NE(login.output.find("secure_folder_path=C:\\SF\n"), std::string::npos);
}

TEST_F(KstSettingsToolTest, MistakesGiveOneLineAndExitCodeTwo) {
  // Each case is a different refusal: an unknown name, a non-number, the option struct that cannot
  // be set as a number, and values outside what pps, apatm and iwdlstate allow.
  const std::vector<std::vector<std::string>> mistakes = {
      {"get", "nosuchkey"}, {"set", "pps", "one"},  {"set", "option", "00"},
      {"set", "pps", "2"},  {"set", "apatm", "13"}, {"set", "iwdlstate", "-1"}};
  for (const auto& args : mistakes) {
    const auto result = Run(args);
    EXPECT_EQ(result.exit_code, 2) << args[1];
    // Every refusal must be exactly one line, so the message cannot spill onto a usage text.
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
  }
  // Without the machine "dir" value the ini cannot be located, so every ini-backed command, list
  // included, fails with a single line naming "dir".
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
  // The "set pps 1" run while dir was missing wrote nothing, so pps still reads as not set once
  // dir is back.
  EXPECT_EQ(Run({"get", "pps"}).output, "not set\n");
}

// docs/settings.md is the table people read: it must say what the tool says.
TEST(SettingsDocumentTest, EverySettingHasARowWithItsMeaningAndValues) {
  const std::string doc = testing::ReadHostFile(KESTREL_SOURCE_DIR "/docs/settings.md");
  ASSERT_FALSE(doc.empty());
  for (const SettingInfo& info : AllSettings()) {
    const std::string name(info.name);
    // A row is matched only as a line beginning with "| `name` |", so the first column must hold
    // the exact name in backticks.
    const size_t row = doc.find("\n| `" + name + "` |");
    ASSERT_NE(row, std::string::npos) << name;
    const std::string line = doc.substr(row + 1, doc.find('\n', row + 1) - row - 1);
    EXPECT_NE(line.find(std::string(info.meaning)), std::string::npos) << line;
    // The values text must fill a whole cell, bounded by pipes on both sides.
    EXPECT_NE(line.find("| " + std::string(info.values) + " |"), std::string::npos) << line;
    // The word "starts" must appear in a row exactly when the setting is read at start, so rows
    // for settings read on use must not contain it anywhere.
    EXPECT_EQ(line.find("starts") != std::string::npos, info.read_at_start) << line;
  }
}

}  // namespace
}  // namespace kst::core
