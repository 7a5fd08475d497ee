// regsvr32.exe of the prefix: loads a server library by Windows path and
// calls its registration export, with the exit codes of the system's tool.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

using testing::ReadHostFile;
using testing::RunTool;
using testing::TempPrefix;
using testing::ToolPath;

// The test server writes "register" or "unregister" to the mark file, so the mark shows which
// export, if any, ran.
TEST(Regsvr32Test, ExitCodesAndCallsFollowTheSwitches) {
  TempPrefix prefix;
  namespace fs = std::filesystem;
  // Both libraries are placed in the prefix under C:\Servers and reached by their Windows paths.
  fs::create_directories(prefix.Host("C:\\Servers"));
  fs::copy_file(ToolPath("regsvr32_test_server.dll"), prefix.Host("C:\\Servers\\Server.dll"));
  fs::copy_file(ToolPath("regsvr32_test_plain.dll"), prefix.Host("C:\\Servers\\Plain.dll"));
  const std::string mark = prefix.dir() + "/mark.txt";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool fail;
    int exit_code;
    const char* mark;
  };
  // The unregister case spells the path in other letter cases, so the library path must match
  // regardless of case; 5 means the export reported failure, 3 that the library was not found, 4
  // that it has no registration export, and 1 a bad command line.
  const Case cases[] = {
      {"register", {"/s", "C:\\Servers\\Server.dll"}, false, 0, "register"},
      {"unregister", {"/u", "/s", "C:\\servers\\server.DLL"}, false, 0, "unregister"},
      {"failing server", {"/s", "C:\\Servers\\Server.dll"}, true, 5, ""},
      {"missing library", {"/s", "C:\\Servers\\Missing.dll"}, false, 3, ""},
      {"no entry point", {"/s", "C:\\Servers\\Plain.dll"}, false, 4, ""},
      {"no library named", {"/s"}, false, 1, ""},
      {"unknown switch", {"/x", "C:\\Servers\\Server.dll"}, false, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed before each case, so a case that runs no export leaves no mark, which is expected to
    // read as empty.
    std::filesystem::remove(mark);
    std::vector<std::string> argv = {ToolPath("regsvr32.exe")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::map<std::string, std::string> env = {{"KST_TEST_MARK", mark}};
    // KST_TEST_FAIL makes the export fail before it writes the mark.
    if (c.fail) env["KST_TEST_FAIL"] = "1";
    const auto result = RunTool(argv, prefix.dir(), env);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.output;
    EXPECT_EQ(ReadHostFile(mark), c.mark);
  }
}

// /s silences even a failure to find the library; without /s the message names the path.
TEST(Regsvr32Test, SilentSwitchKeepsFailuresQuiet) {
  TempPrefix prefix;
  const auto quiet = RunTool({ToolPath("regsvr32.exe"), "/s", "C:\\Nowhere.dll"}, prefix.dir());
  EXPECT_EQ(quiet.output, "");
  const auto loud = RunTool({ToolPath("regsvr32.exe"), "C:\\Nowhere.dll"}, prefix.dir());
  EXPECT_NE(loud.output.find("C:\\Nowhere.dll"), std::string::npos);
}

}  // namespace
}  // namespace kst::platform
