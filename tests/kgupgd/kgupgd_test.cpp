/*
 * Exercises the upgrade helper: PlanUpgrade decides from the helper's own module path whether it
 * runs from an upgrade folder and derives the installation folder and main program, and MoveTree
 * merges the upgrade folder's tree into the installation and removes the emptied folder. The
 * fixture runs every test against a TempPrefix set up for a given Windows version, "xp" by default
 * and "98" in the subclass, so MoveTree is checked both with and without a replacing move. One
 * test holds a target open, in which case the replacement is deferred to the pending file
 * operations run later. The last two tests start the built Kgupgd.exe as a child process and check
 * what it leaves behind.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "kgupgd/move_tree.h"
#include "kgupgd/upgrade.h"
#include "platform/files.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::kgupgd {
namespace {

using kst::testing::ReadHostFile;

// The trailing backslash matches the folder form PlanUpgrade returns, to which "KstApp.exe" is
// appended to name the main program.
constexpr char kInstall[] = "C:\\Prog\\";
constexpr char kUpgrade[] = "C:\\Prog\\kgupgrade";

TEST(PlanUpgradeTest, OnlyAFolderNamedKgupgradeInAnInstallation) {
  struct Case {
    const char* module;
    bool ok;
    const char* install;
  };
  // Accepted: "kgupgrade" in any case, with one extra suffix such as ".new", or with a trailing
  // space; refused: another name, two suffixes, "kgupgrades", or a bare file name with no folder.
  // The install folder is the parent of the upgrade folder, backslash included.
  const Case cases[] = {
      {"C:\\Prog\\kgupgrade\\Kgupgd.exe", true, "C:\\Prog\\"},
      {"C:\\Prog\\KGUPGRADE\\Kgupgd.exe", true, "C:\\Prog\\"},
      {"C:\\Prog\\kgupgrade.new\\Kgupgd.exe", true, "C:\\Prog\\"},
      {"C:\\Prog\\kgupgrade \\Kgupgd.exe", true, "C:\\Prog\\"},
      {"C:\\Prog\\update\\Kgupgd.exe", false, ""},
      {"C:\\Prog\\kgupgrade.a.b\\Kgupgd.exe", false, ""},
      {"C:\\Prog\\kgupgrades\\Kgupgd.exe", false, ""},
      {"Kgupgd.exe", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    UpgradePlan plan;
    ASSERT_EQ(PlanUpgrade(c.module, &plan), c.ok);
    // A refused path leaves the plan unchecked; nothing is required of its fields.
    if (!c.ok) continue;
    EXPECT_EQ(plan.install_folder, c.install);
    EXPECT_EQ(plan.main_program, std::string(c.install) + "KstApp.exe");
  }
}

class UpgradeTest : public ::testing::Test {
 protected:
  // The OS name has to reach TempPrefix at construction, so derived fixtures pass it through this
  // constructor.
  explicit UpgradeTest(const char* os = "xp") : prefix_(kst::testing::TempPrefix::ForOs(os)) {}
  void Put(const std::string& path, const std::string& bytes) { prefix_.Put(path, bytes); }
  std::string Get(const std::string& path) { return prefix_.Get(path); }
  bool Exists(const std::string& path) { return prefix_.Exists(path); }
  kst::testing::TempPrefix prefix_;
};

TEST_F(UpgradeTest, MovesEverythingUpAndRemovesTheFolder) {
  Put("C:\\Prog\\KstApp.exe", "old program");
  Put("C:\\Prog\\bkimage\\old.bmp", "old image");
  Put("C:\\Prog\\bkimage\\a.bmp", "old a");
  Put("C:\\Prog\\qsscan.dll", "old library");
  // The read-only attribute on the old library must not stop its replacement.
  ASSERT_TRUE(platform::SetFileAttributes("C:\\Prog\\qsscan.dll", platform::kAttrReadOnly));
  Put("C:\\Prog\\kgupgrade\\KstApp.exe", "new program");
  Put("C:\\Prog\\kgupgrade\\qsscan.dll", "new library");
  Put("C:\\Prog\\kgupgrade\\bkimage\\a.bmp", "new a");
  Put("C:\\Prog\\kgupgrade\\lang\\de\\KstApp.dll", "new language");

  // The source path ends in a backslash, CR and LF, which MoveTree has to strip before it can find
  // the folder.
  EXPECT_TRUE(MoveTree(std::string(kUpgrade) + "\\\r\n", kInstall));

  EXPECT_EQ(Get("C:\\Prog\\KstApp.exe"), "new program");
  EXPECT_EQ(Get("C:\\Prog\\qsscan.dll"), "new library");
  EXPECT_EQ(Get("C:\\Prog\\bkimage\\a.bmp"), "new a");
  // old.bmp has no counterpart in the upgrade and survives: folders are merged, not replaced.
  EXPECT_EQ(Get("C:\\Prog\\bkimage\\old.bmp"), "old image");
  EXPECT_EQ(Get("C:\\Prog\\lang\\de\\KstApp.dll"), "new language");
  EXPECT_FALSE(Exists(kUpgrade));
}

TEST_F(UpgradeTest, RefusesADriveRootAndATargetInsideTheSource) {
  Put("C:\\Prog\\kgupgrade\\KstApp.exe", "new");
  // A drive root is refused as a source; in the second call the target lies inside the source in a
  // different case, so the comparison must ignore case. The final check shows neither call moved
  // anything.
  EXPECT_FALSE(MoveTree("C:\\", "C:\\Prog\\"));
  EXPECT_FALSE(MoveTree(kUpgrade, "C:\\PROG\\KGUPGRADE\\inner"));
  EXPECT_EQ(Get("C:\\Prog\\kgupgrade\\KstApp.exe"), "new");
}

TEST_F(UpgradeTest, AFileInUseIsReplacedAtTheNextRestart) {
  Put("C:\\Prog\\KstApp.exe", "old program");
  Put("C:\\Prog\\kgupgrade\\KstApp.exe", "new program");
  Put("C:\\Prog\\kgupgrade\\readme.txt", "new readme");
  {
    // Held the way a running program holds its files: no delete sharing.
    auto held = platform::File::Open("C:\\Prog\\KstApp.exe", platform::kGenericRead,
                                     platform::kShareRead, platform::Disposition::kOpenExisting);
    // Sharing is read only, so while held the old KstApp.exe can be neither replaced nor deleted.
    ASSERT_NE(held, nullptr);
    // MoveTree still succeeds: the held file is scheduled while the others move at once.
    EXPECT_TRUE(MoveTree(kUpgrade, kInstall));
    EXPECT_EQ(Get("C:\\Prog\\KstApp.exe"), "old program");
    EXPECT_EQ(Get("C:\\Prog\\readme.txt"), "new readme");
    // The new program stays in the upgrade folder until the scheduled operations run, so that
    // folder can't be removed yet either.
    EXPECT_EQ(Get("C:\\Prog\\kgupgrade\\KstApp.exe"), "new program");
  }
  // RunPendingFileOperations carries out what was scheduled for the next restart; at least two
  // operations are expected, replacing KstApp.exe and removing the upgrade folder, which the
  // following checks confirm.
  EXPECT_GE(platform::RunPendingFileOperations(), 2);
  EXPECT_EQ(Get("C:\\Prog\\KstApp.exe"), "new program");
  EXPECT_FALSE(Exists(kUpgrade));
}

// Windows 9x has no replacing move: the old file goes first.
class Win98UpgradeTest : public UpgradeTest {
 protected:
  // "98" makes the prefix behave as Windows 9x.
  Win98UpgradeTest() : UpgradeTest("98") {}
};

TEST_F(Win98UpgradeTest, MovesOverOldFilesWithoutAReplacingMove) {
  Put("C:\\Prog\\KstApp.exe", "old program");
  Put("C:\\Prog\\kgupgrade\\KstApp.exe", "new program");
  Put("C:\\Prog\\kgupgrade\\bkimage\\a.bmp", "new a");
  // Checks the premise first: on this prefix MoveFileEx fails with kErrorCallNotImplemented, so
  // MoveTree has to manage without it.
  EXPECT_FALSE(platform::MoveFileEx("C:\\Prog\\x", "C:\\Prog\\y", 0));
  ASSERT_EQ(platform::GetLastError(), platform::kErrorCallNotImplemented);
  EXPECT_TRUE(MoveTree(kUpgrade, kInstall));
  EXPECT_EQ(Get("C:\\Prog\\KstApp.exe"), "new program");
  EXPECT_EQ(Get("C:\\Prog\\bkimage\\a.bmp"), "new a");
  EXPECT_FALSE(Exists(kUpgrade));
}

// The real program: it waits, moves, and starts the main program with
// "login" (here a script that writes down its arguments).
TEST_F(UpgradeTest, TheHelperProgramUpgradesAndStartsTheMainProgram) {
  // The script writes its arguments into started.txt in the prefix folder; installed as the new
  // KstApp.exe, it runs when the helper starts the main program.
  const std::string started = prefix_.dir() + "/started.txt";
  const std::string script = "#!/bin/sh\necho \"$@\" > '" + started + "'\n";
  Put("C:\\Prog\\KstApp.exe", "old program");
  Put("C:\\Prog\\kgupgrade\\KstApp.exe", script);
  const std::string helper = prefix_.Host("C:\\Prog\\kgupgrade\\Kgupgd.exe");
  std::filesystem::copy_file(kst::testing::ToolPath("Kgupgd.exe"), helper);
  // owner_all includes execute permission, which the host needs to run the script as a program.
  std::filesystem::permissions(prefix_.Host("C:\\Prog\\kgupgrade\\KstApp.exe"),
                               std::filesystem::perms::owner_all);

  // The helper runs from inside kgupgrade, so PlanUpgrade accepts it; the extra argument is not
  // passed on, as the started program receives only "login".
  const kst::testing::ToolResult run = kst::testing::RunTool({helper, "ignored"}, prefix_.dir());
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(Get("C:\\Prog\\KstApp.exe"), script);
  EXPECT_FALSE(Exists(kUpgrade));
  // The main program starts without the helper waiting for it, so this polls up to 500 times every
  // 10 ms, about five seconds, until the file has content.
  for (int i = 0; i < 500 && ReadHostFile(started).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // echo ends its output with a newline.
  EXPECT_EQ(ReadHostFile(started), "login\n");
}

// From a folder named "update" PlanUpgrade refuses, yet the helper still exits with 0 and leaves
// both programs as they were.
TEST_F(UpgradeTest, TheHelperDoesNothingOutsideAnUpgradeFolder) {
  Put("C:\\Prog\\KstApp.exe", "old program");
  Put("C:\\Prog\\update\\KstApp.exe", "new program");
  const std::string helper = prefix_.Host("C:\\Prog\\update\\Kgupgd.exe");
  std::filesystem::copy_file(kst::testing::ToolPath("Kgupgd.exe"), helper);
  EXPECT_EQ(kst::testing::RunTool({helper}, prefix_.dir()).exit_code, 0);
  EXPECT_EQ(Get("C:\\Prog\\KstApp.exe"), "old program");
  EXPECT_EQ(Get("C:\\Prog\\update\\KstApp.exe"), "new program");
}

}  // namespace
}  // namespace kst::kgupgd
