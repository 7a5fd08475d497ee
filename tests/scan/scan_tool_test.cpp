// kst-scan in a prefix made by kst-setup: exit codes, one line per threat,
// removal, and its usage errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/machine.h"
#include "tests/scan/threat_samples.h"
#include "tests/support/installed_suite.h"

namespace kst::scan {
namespace {

namespace fs = std::filesystem;
using kst::testing::RunTool;
using kst::testing::ToolPath;

// Every test gets the base fixture's prefix plus three host files: two that the sample definitions
// list as threats, one of them in a nested folder so the scan has to descend, and a clean text
// file outside C:\Suspect.
class ScanToolTest : public kst::testing::InstalledSuiteTest {
 protected:
  void SetUp() override {
    // If the base SetUp fails fatally, this returns before any file is written into a half-built
    // prefix.
    ASSERT_NO_FATAL_FAILURE(InstalledSuiteTest::SetUp());
    prefix_.WriteHostFile(prefix_.Host("C:\\Suspect\\eicar.com"), testing::kEicar);
    prefix_.WriteHostFile(prefix_.Host("C:\\Suspect\\sub\\keyspy.exe"), testing::kKeyspyBytes);
    prefix_.WriteHostFile(prefix_.Host("C:\\Clean\\letter.txt"), "Dear reader");
  }
  // Puts the tool's path in front as the program name and runs it in the prefix directory, so each
  // caller passes only kst-scan's own arguments.
  kst::testing::ToolResult Scan(std::vector<std::string> args) {
    args.insert(args.begin(), ToolPath("kst-scan"));
    return RunTool(args, prefix_.dir());
  }
};

TEST_F(ScanToolTest, ExitCodeSaysWhetherThreatsWereFound) {
  auto found = Scan({"C:\\Suspect"});
  // Exit code 1 means the scan worked and found at least one threat.
  EXPECT_EQ(found.exit_code, 1) << found.output;
  EXPECT_NE(found.output.find("C:\\Suspect\\eicar.com: EICAR-Test-File (Virus)\n"),
            std::string::npos)
      << found.output;
  EXPECT_NE(found.output.find("C:\\Suspect\\sub\\keyspy.exe: Keylogger (Hacker Tool, High)\n"),
            std::string::npos)
      << found.output;
  // Only C:\Suspect was scanned, so letter.txt is not counted and both tested files are threats.
  EXPECT_NE(found.output.find("Files tested: 2, threats found: 2\n"), std::string::npos);
  // A plain scan only reports; the file must still exist afterwards.
  EXPECT_TRUE(fs::exists(prefix_.Host("C:\\Suspect\\eicar.com")));

  // A host path names the same place; the prefix may come after the path.
  const auto host =
      RunTool({ToolPath("kst-scan"), prefix_.Host("C:\\Clean"), "--prefix", prefix_.dir()}, "");
  EXPECT_EQ(host.exit_code, 0) << host.output;
  EXPECT_NE(host.output.find("threats found: 0"), std::string::npos);
}

TEST_F(ScanToolTest, RemoveDeletesWhatWasFound) {
  // Both folders are scanned with --remove, so three files are tested. The exit code stays 1
  // because threats were found, even though they are gone by the end.
  const auto removed = Scan({"--remove", "C:\\Suspect", "C:\\Clean"});
  EXPECT_EQ(removed.exit_code, 1) << removed.output;
  EXPECT_NE(removed.output.find("eicar.com: EICAR-Test-File (Virus): removed\n"), std::string::npos)
      << removed.output;
  EXPECT_NE(removed.output.find("removed: 2\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(prefix_.Host("C:\\Suspect\\eicar.com")));
  EXPECT_FALSE(fs::exists(prefix_.Host("C:\\Suspect\\sub\\keyspy.exe")));
  EXPECT_TRUE(fs::exists(prefix_.Host("C:\\Clean\\letter.txt")));
  // With both threats deleted, a rescan of the same folder finds nothing and exits 0.
  EXPECT_EQ(Scan({"C:\\Suspect"}).exit_code, 0);
}

// Exit code 2 is kept for usage and setup errors, apart from 1 for threats found. Each case checks
// only a distinctive fragment of its one-line message.
TEST_F(ScanToolTest, MistakesAreOneLineAndExitTwo) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "nothing to scan"},
      {{"--bogus", "C:\\Clean"}, "unknown option --bogus"},
      {{"--quick", "C:\\Clean"}, "one of them"},
      {{"C:\\No such folder"}, "C:\\No such folder: no such file or folder"},
  };
  for (const auto& c : cases) {
    const auto result = Scan(c.args);
    EXPECT_EQ(result.exit_code, 2) << c.message;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
  }
  const auto help = Scan({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.output.find("Usage: kst-scan"), std::string::npos);

  // Without the suite's databases there is nothing to scan with.
  fs::remove(prefix_.Host("C:\\Program Files\\Kestrel\\kgdownload\\kgseed.dat"));
  const auto missing = Scan({"C:\\Clean"});
  // A missing database makes even a clean folder exit 2 rather than 0.
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.output.find("cannot read the threat database"), std::string::npos);
}

}  // namespace
}  // namespace kst::scan
