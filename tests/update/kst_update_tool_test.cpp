// kst-update against the loopback server, as a user runs it.
#include <gtest/gtest.h>

#include "tests/update/update_fixture.h"

namespace kst::update {
namespace {

using kst::testing::HttpAnswer;
using kst::testing::RunTool;
using kst::testing::ToolPath;

class KstUpdateToolTest : public testing::UpdateTest {
 protected:
  // Prepends the tool's path to the arguments and runs it in the prefix folder, so each test
  // passes only what a user would type.
  kst::testing::ToolResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), ToolPath("kst-update"));
    return RunTool(args, prefix_->dir());
  }
};

TEST_F(KstUpdateToolTest, RunsTheUpdateAndSaysWhatItInstalled) {
  Publish(4, 5, 6);
  auto r = Tool({"check"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("threat database: new version available"), std::string::npos) << r.output;

  r = Tool({"run", "--prefix", prefix_->dir()});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("kgseed.dat version 4 installed"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("kgwseed.dat version 5 installed"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("qshn2.dat installed"), std::string::npos) << r.output;
  EXPECT_EQ(InstalledBytes("kgseed.dat"), PublishedBytes("update/kgseed.dat"));

  // After the full run above, the tool called with no arguments says everything is up to date, and
  // a later check no longer reports anything new.
  r = Tool({});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("everything is up to date"), std::string::npos) << r.output;
  r = Tool({"check"});
  EXPECT_EQ(r.output.find("new version available"), std::string::npos) << r.output;
}

TEST_F(KstUpdateToolTest, FailuresHaveTheirExitCodes) {
  Publish(4, 5, 6);
  HttpAnswer cut = HttpAnswer::Text(PublishedBytes("update/kgseed.dat"));
  // The server closes the connection halfway through the database, for example after 2000 bytes of
  // a 4000-byte file, so the run must exit with 1 and install nothing.
  cut.close_after = cut.body.size() / 2;
  server_.Set("/kestrel/update/kgseed.dat", cut);
  auto r = Tool({"run"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("kgseed.dat: truncated"), std::string::npos) << r.output;
  EXPECT_FALSE(InstalledExists("kgseed.dat"));

  // With the server stopped, even a check must fail with exit code 1 and name the missing
  // connection.
  server_.Stop();
  r = Tool({"check"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("kst-update: no connection"), std::string::npos) << r.output;

  // Each usage error (an unknown command, two commands, or --prefix with no value) must give exit
  // code 2 and output whose first newline is its last character, that is, exactly one line.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"fetch"}, {"run", "check"}, {"--prefix"}}) {
    r = Tool(wrong);
    EXPECT_EQ(r.exit_code, 2) << r.output;
    EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << "one line: " << r.output;
  }
  EXPECT_EQ(Tool({"--help"}).exit_code, 0);
  EXPECT_EQ(Tool({"--version"}).exit_code, 0);
}

}  // namespace
}  // namespace kst::update
