// "Secure Folder.exe" on the desktop (vxlink.dll copied there, with no
// library beside it) opens the stored Secure Folder through the machine's
// explorer.exe, which without a display says what it would open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/shell_folders.h"
#include "tests/support/installed_suite.h"

namespace kst {
namespace {

using testing::RunTool;

namespace fs = std::filesystem;

class LauncherTest : public testing::InstalledSuiteTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InstalledSuiteTest::SetUp());
    const std::string desktop = platform::SpecialFolderPath(platform::kCsidlDesktopDirectory);
    ASSERT_FALSE(desktop.empty());
    launcher_ = prefix_.Host(desktop + "\\Secure Folder.exe");
    fs::copy_file(prefix_.Host("C:\\Program Files\\Kestrel\\VXLink.dll"), launcher_);
  }
  testing::ToolResult Launch(std::vector<std::string> args = {}) {
    args.insert(args.begin(), launcher_);
    return RunTool(args, prefix_.dir());
  }
  std::string launcher_;
};

TEST_F(LauncherTest, OpensTheStoredFolderWithItsBlanksAsOnePath) {
  ASSERT_TRUE(core::SetStringSetting(core::kSettingsSection, core::setting::kBaseDir,
                                     "C:\\Kestrel\\Secure Folder"));
  prefix_.Put("C:\\Kestrel\\Secure Folder\\a.txt.vxf", "");
  const auto run = Launch();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("would open C:\\Kestrel\\Secure Folder (" +
                            prefix_.Host("C:\\Kestrel\\Secure Folder") + ")"),
            std::string::npos)
      << run.output;
}

TEST_F(LauncherTest, DoesNothingWithAnArgumentOrWithoutAFolder) {
  // No basedir yet: nothing to open.
  auto run = Launch();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, "");
  ASSERT_TRUE(core::SetStringSetting(core::kSettingsSection, core::setting::kBaseDir,
                                     "C:\\Kestrel\\Secure Folder"));
  for (const char* argument : {"x", " "}) {
    run = Launch({argument});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, "") << argument;
  }
}

}  // namespace
}  // namespace kst
