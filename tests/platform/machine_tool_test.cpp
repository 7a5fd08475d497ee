// kst-machine as people and scripts use it: exit codes and what it prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {
namespace fs = std::filesystem;
using testing::RunTool;
using testing::TempPrefix;
using testing::ToolResult;

// argv[0] is the built tool's path and args follow it unchanged. prefix is passed to RunTool as
// the prefix the tool discovers for itself; the create cases pass an empty one and name their
// target with --prefix.
ToolResult RunMachineTool(const std::vector<std::string>& args, const std::string& prefix) {
  std::vector<std::string> argv = {testing::ToolPath("kst-machine")};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunTool(argv, prefix);
}

// Gives a path beside the temporary prefix under the same parent directory. It does not exist yet,
// so create must make it, and the parent is expected to go away with the TempPrefix.
std::string Scratch(const TempPrefix& prefix, const char* name) {
  return fs::path(prefix.dir()).parent_path().string() + "/" + name;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(KstMachine, CreateThenInfoDescribesTheMachine) {
  TempPrefix scratch;
  const std::string dir = Scratch(scratch, "made");
  // --os=vista shows both spellings of an option, with "=" and as a separate argument. The info
  // lines are checked as substrings so that their column padding is part of what is tested.
  ToolResult created = RunMachineTool(
      {"create", "--prefix", dir, "--os=vista", "--user", "alice", "--admin", "no"}, "");
  ASSERT_EQ(created.exit_code, 0) << created.output;

  ToolResult info = RunMachineTool({"info"}, dir);
  ASSERT_EQ(info.exit_code, 0) << info.output;
  for (const std::string& line :
       {"prefix:   " + dir, std::string("os:       vista (Windows NT 6.0 build 6000)"),
        std::string("user:     alice"), std::string("admin:    no"),
        "drive C:  fixed     " + dir + "/drive_c", std::string("drive Z:  remote    /\n"),
        std::string("system:   C:\\Windows\\system32"), std::string("profile:  C:\\Users\\alice")})
    EXPECT_TRUE(Contains(info.output, line)) << line << "\n" << info.output;

  // A second create into a prefix that already holds machine.ini exits with 1, not the usage code
  // 2, and names that file.
  ToolResult again = RunMachineTool({"create", "--prefix", dir}, "");
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_TRUE(Contains(again.output, dir + "/machine.ini")) << again.output;
}

TEST(KstMachine, CreateAddsDrivesOnTheirFolders) {
  TempPrefix scratch;
  const std::string dir = Scratch(scratch, "drives");
  const std::string host = Scratch(scratch, "stick");
  fs::create_directories(host);
  // The lowercase "d:" is accepted and shown as D:. size=2M is reported as 2 * 1048576 = 2097152
  // bytes, and the drive is placed in prefix/drive_d. host= puts E: on an existing folder instead.
  ToolResult created = RunMachineTool({"create", "--prefix", dir, "--drive", "d:fixed,size=2M",
                                       "--drive=E:removable,host=" + host},
                                      "");
  ASSERT_EQ(created.exit_code, 0) << created.output;
  ToolResult info = RunMachineTool({"info"}, dir);
  EXPECT_TRUE(Contains(info.output, "drive D:  fixed     " + dir + "/drive_d (2097152 bytes)\n"))
      << info.output;
  EXPECT_TRUE(Contains(info.output, "drive E:  removable " + host + "\n")) << info.output;

  ToolResult refused = RunMachineTool(
      {"create", "--prefix", Scratch(scratch, "bad"), "--drive", "D:floppy"}, "");
  // An unknown drive type is a usage error with exit 2. The message quotes the bad spec, and no
  // machine.ini is written.
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_TRUE(Contains(refused.output, "D:floppy")) << refused.output;
  EXPECT_FALSE(fs::exists(Scratch(scratch, "bad") + "/machine.ini"));
}

TEST(KstMachine, CreateWithoutPrefixUsesTheDiscoveredOne) {
  TempPrefix scratch;
  const std::string dir = Scratch(scratch, "from-env");
  // With no --prefix, create writes into the prefix handed to RunTool. --os 98 shows up in info as
  // its 9x version string.
  ToolResult created = RunMachineTool({"create", "--os", "98"}, dir);
  ASSERT_EQ(created.exit_code, 0) << created.output;
  EXPECT_TRUE(fs::is_regular_file(dir + "/machine.ini"));
  EXPECT_TRUE(Contains(RunMachineTool({"info"}, dir).output, "Windows 9x 4.10 build 1998"));
}

TEST(KstMachine, MissingOrDamagedPrefixIsOneLineNamingTheFile) {
  TempPrefix prefix;
  const std::string missing = Scratch(prefix, "missing");
  fs::create_directories(Scratch(prefix, "empty"));
  // Writes a machine.ini whose content the tool does not accept, for the damaged-file case.
  prefix.WriteHostFile(prefix.dir() + "/machine.ini", "[Machine]\r\nPlatform=2\r\n");
  const struct {
    std::vector<std::string> args;
    std::string prefix;
    std::string mentions;
  } cases[] = {
      {{"info"}, missing, missing},
      {{"reboot"}, missing, missing},
      {{"info"}, Scratch(prefix, "empty"), Scratch(prefix, "empty") + "/machine.ini"},
      {{"info"}, prefix.dir(), prefix.dir() + "/machine.ini"},
      {{"info", "--prefix", missing}, prefix.dir(), missing},
  };
  // Every case must exit with 2 and name the path involved. The first newline must be the last
  // character, so the message is a single line. The last case shows that --prefix takes precedence
  // over the discovered prefix.
  for (const auto& c : cases) {
    ToolResult result = RunMachineTool(c.args, c.prefix);
    EXPECT_EQ(result.exit_code, 2) << result.output;
    EXPECT_TRUE(Contains(result.output, c.mentions)) << result.output;
    EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
  }
}

TEST(KstMachine, MissingOrDamagedHiveIsOneLineNamingIt) {
  for (const char* name : {"system.reg.db", "user.reg.db"}) {
    for (const char* damage : {"missing", "garbage", "empty"}) {
      SCOPED_TRACE(std::string(name) + " " + damage);
      TempPrefix prefix;
      // Closes any hives this process holds open before their files are removed or overwritten for
      // the new prefix.
      CloseRegistryHives();
      const std::string hive = prefix.dir() + "/" + name;
      // Removing the -wal and -shm companions as well means "missing" really is missing. It also
      // keeps garbage or empty content from being paired with a leftover side file.
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(hive + suffix);
      if (std::string(damage) == "garbage") prefix.WriteHostFile(hive, std::string(4096, 'x'));
      if (std::string(damage) == "empty") prefix.WriteHostFile(hive, "");
      for (const char* command : {"info", "reboot"}) {
        ToolResult result = RunMachineTool({command}, prefix.dir());
        EXPECT_EQ(result.exit_code, 2) << command << ": " << result.output;
        EXPECT_TRUE(Contains(result.output, hive)) << result.output;
        EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
      }
    }
  }
}

TEST(KstMachine, BadCommandLinesAreOneLineErrors) {
  TempPrefix prefix;
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"explode"},
      {"info", "--os", "xp"},
      {"create", "--prefix"},
      {"create", "--prefix", Scratch(prefix, "x"), "--os", "3.11"},
      {"create", "--prefix", Scratch(prefix, "y"), "--admin", "maybe"},
  };
  // Each malformed command line gives exit 2 and exactly one newline, after the "kst-machine: "
  // prefix. The two create cases must also leave their directories uncreated, which the checks
  // after the loop confirm.
  for (const auto& args : cases) {
    ToolResult result = RunMachineTool(args, prefix.dir());
    EXPECT_EQ(result.exit_code, 2) << result.output;
    EXPECT_TRUE(result.output.starts_with("kst-machine: ")) << result.output;
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
  }
  EXPECT_FALSE(fs::exists(Scratch(prefix, "x")));
  EXPECT_FALSE(fs::exists(Scratch(prefix, "y")));
  EXPECT_EQ(RunMachineTool({"--help"}, prefix.dir()).exit_code, 0);
}

TEST(KstMachine, UserNamesAreThoseWindowsTakes) {
  TempPrefix prefix;
  const struct {
    std::string user;
    bool valid;
  } cases[] = {
      {"alice", true},
      {"J\xC3\xBCrgen M\xC3\xBCller", true},
      {std::string(20, 'x'), true},
      {"\xC3\xBC" + std::string(19, 'x'), true},  // 20 characters, 21 bytes
      {std::string(21, 'x'), false},
      {"", false},
      {"ab\xFF", false},        // not UTF-8
      {"\xC0\xAF", false},     // an overlong "/"
      {"tab\there", false},
      {"a/b", false},
      {"dom\\user", false},
      {"who?", false},
      {"trailing.", false},
      {"trailing ", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidUserName(c.user), c.valid) << c.user;
    if (c.valid) continue;
    // Each rejected name gets its own fresh directory, so the exists check can tell that this case
    // created nothing.
    const std::string dir = Scratch(prefix, ("bad" + std::to_string(++n)).c_str());
    ToolResult result = RunMachineTool({"create", "--prefix", dir, "--user", c.user}, "");
    EXPECT_EQ(result.exit_code, 2) << c.user;
    EXPECT_EQ(result.output, "kst-machine: --user: " + std::string(kUserNameRule) + "\n");
    EXPECT_FALSE(fs::exists(dir)) << c.user;
  }
}

TEST(KstMachine, RebootRunsPendingOperationsAndClearsThePowerRequest) {
  TempPrefix prefix;
  const std::string doomed = "C:\\Windows\\Temp\\doomed.txt";
  prefix.WriteHostFile(prefix.Host(doomed), "x");
  // An empty target with the delay-until-reboot flag schedules the file for deletion. The hives
  // are then closed, so the tool, a separate process, reads the pending operation from them.
  ASSERT_TRUE(MoveFileEx(doomed, "", kMoveDelayUntilReboot));
  CloseRegistryHives();
  prefix.WriteHostFile(prefix.dir() + "/run/power-request", "restart\n");
  EXPECT_TRUE(
      Contains(RunMachineTool({"info"}, prefix.dir()).output, "power:    restart requested"));

  // The first reboot performs the one pending deletion and removes the power-request file. Running
  // it again finds nothing to do: zero operations and no request.
  ToolResult first = RunMachineTool({"reboot"}, prefix.dir());
  ASSERT_EQ(first.exit_code, 0) << first.output;
  EXPECT_TRUE(Contains(first.output, "carried out: 1")) << first.output;
  EXPECT_TRUE(Contains(first.output, "restart requested: cleared")) << first.output;
  EXPECT_FALSE(fs::exists(prefix.Host(doomed)));
  EXPECT_FALSE(fs::exists(prefix.dir() + "/run/power-request"));

  ToolResult second = RunMachineTool({"reboot"}, prefix.dir());
  ASSERT_EQ(second.exit_code, 0) << second.output;
  EXPECT_TRUE(Contains(second.output, "carried out: 0")) << second.output;
  EXPECT_TRUE(Contains(second.output, "no restart or log-off request")) << second.output;
}

}  // namespace
}  // namespace kst::platform
