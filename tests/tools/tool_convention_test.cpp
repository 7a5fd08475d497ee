// Every program of the suite follows the one command-line convention, run
// as a user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_prefix.h"

namespace kst::testing {
namespace {

// One program of the suite, the words it must refuse, and the exit code expected for them, which
// is 2 unless stated.
struct Program {
  const char* file;              // in the build's bin folder
  std::vector<std::string> bad;  // a command line the program refuses
  int bad_exit = 2;
};

// Each entry's bad words follow the program's path. An empty list means the program must refuse
// being run with no arguments at all.
const Program kPrograms[] = {
    {"KstApp.exe", {"--bogus"}},
    // Ignores what it is not told to take, as the update starts it.
    {"Kgupgd.exe", {"--prefix"}},
    {"kst-clean", {"clean", "everything"}},
    {"kst-dbtool", {"frobnicate"}},
    {"kst-desktop", {"frobnicate"}},
    {"kst-machine", {"frobnicate"}},
    {"kst-reg", {"frobnicate"}},
    {"kst-scan", {"--quick", "--full"}},
    {"kst-settings", {"frobnicate"}},
    {"kst-traces", {"add", "cookie"}},
    {"kst-setup", {"--bogus"}},
    {"kst-vxf", {"frobnicate"}},
    {"kst-securefolder", {"check"}},
    {"kst-sfx", {"frobnicate"}},
    {"kst-update", {"frobnicate"}},
    {"kgcab.exe", {"--bogus"}},
    {"explorer.exe", {"/menu"}},
    {"iexplore.exe", {}},
    {"qsfm.sys", {"--bogus"}},
    // The system program's own code for a bad command line.
    {"regsvr32.exe", {"/bogus"}, 1},
};

TEST(ToolConventionTest, EveryProgramAnswersHelpVersionAndABadCommandLine) {
  TempPrefix prefix;
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.file);
    const std::string path = ToolPath(p.file);
    // Every run gets the temporary prefix folder. Help must go to stdout alone, exit 0, start with
    // the program's own file name and mention the shared --prefix option.
    const ToolResult help = RunToolStreams({path, "--help"}, prefix.dir());
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(help.output.starts_with(std::string("Usage: ") + p.file)) << help.output;
    EXPECT_NE(help.output.find("--prefix DIR"), std::string::npos);
    EXPECT_EQ(help.error, "");
    // -h must print exactly the text that --help printed.
    EXPECT_EQ(RunToolStreams({path, "-h"}, prefix.dir()).output, help.output);

    const ToolResult version = RunToolStreams({path, "--version"}, prefix.dir());
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.output, std::string(p.file) + " (Kestrel) build 396\n");

    std::vector<std::string> bad = {path};
    bad.insert(bad.end(), p.bad.begin(), p.bad.end());
    const ToolResult refused = RunToolStreams(bad, prefix.dir());
    EXPECT_EQ(refused.exit_code, p.bad_exit);
    EXPECT_EQ(refused.output, "");
    // A refusal prints nothing on stdout and exactly one stderr line headed by the program's file
    // name.
    EXPECT_TRUE(refused.error.starts_with(std::string(p.file) + ": ")) << refused.error;
    EXPECT_EQ(std::count(refused.error.begin(), refused.error.end(), '\n'), 1) << refused.error;

#ifdef KESTREL_MANUAL_DIR
    EXPECT_TRUE(
        std::filesystem::is_regular_file(std::string(KESTREL_MANUAL_DIR) + "/" + p.file + ".1"));
#endif
  }
}

TEST(ToolConventionTest, ThePrefixOptionWorksBeforeAndAfterTheCommand) {
  TempPrefix prefix;
  // A folder inside the prefix that is not a prefix itself. The runs get it as their environment's
  // prefix, so they succeed only if the --prefix option overrides it.
  const std::string elsewhere = prefix.dir() + "/not-a-prefix";
  // The option stands before the command, after it and after the command's own arguments, in both
  // the split and the "=" spelling.
  const std::vector<std::vector<std::string>> lines = {
      {ToolPath("kst-machine"), "--prefix", prefix.dir(), "info"},
      {ToolPath("kst-machine"), "info", "--prefix=" + prefix.dir()},
      {ToolPath("kst-reg"), "query", "HKCU\\Software", "--prefix", prefix.dir()},
      {ToolPath("kst-settings"), "get", "dir", "--prefix", prefix.dir()},
  };
  for (const std::vector<std::string>& line : lines) {
    const ToolResult result = RunToolStreams(line, elsewhere);
    EXPECT_EQ(result.exit_code, 0) << line[0] << " " << line[1] << "\n" << result.error;
  }
  // Without the option the environment's prefix is the one used.
  EXPECT_EQ(RunToolStreams({ToolPath("kst-machine"), "info"}, elsewhere).exit_code, 2);
}

}  // namespace
}  // namespace kst::testing
