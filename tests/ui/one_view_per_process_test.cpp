// A library loaded into a program shows its dialogs in the program's view:
// the same script answers both in turn and one transcript records both.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/temp_prefix.h"

namespace kst::ui {
namespace {

using testing::ReadHostFile;
using testing::RunTool;
using testing::ToolPath;

struct ViewCase {
  const char* name;
  const char* choice;  // view_probe's second argument
  bool from_environment;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class OneViewPerProcessTest : public ::testing::TestWithParam<ViewCase> {
 protected:
  testing::TempPrefix prefix_;
};

TEST_P(OneViewPerProcessTest, TheLibrarysDialogGoesToTheProgramsView) {
  const ViewCase& c = GetParam();
  const std::string transcript = prefix_.dir() + "/transcript.jsonl";
  std::vector<std::string> argv = {ToolPath("view_probe"), ToolPath("view_probe_module.dll"),
                                   c.choice};
  std::map<std::string, std::string> env;
  if (c.from_environment) {
    const std::string script = prefix_.dir() + "/script.txt";
    // Each rule answers once: a view of the library's own would start over
    // at the first rule.
    prefix_.WriteHostFile(script, "* => IDYES\n* => IDNO\n");
    env = {{"KESTREL_UI", "scripted"},
           {"KESTREL_UI_SCRIPT", script},
           {"KESTREL_UI_TRANSCRIPT", transcript}};
  } else {
    argv.push_back(transcript);
  }
  const auto run = RunTool(argv, prefix_.dir(), env);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output, "6 7\n");
  const std::string lines = ReadHostFile(transcript);
  const size_t own = lines.find("asked by the program");
  const size_t theirs = lines.find("asked by the library");
  ASSERT_NE(own, std::string::npos) << lines;
  ASSERT_NE(theirs, std::string::npos) << lines;
  EXPECT_LT(own, theirs);
  EXPECT_NE(lines.find("\"rule\":2"), std::string::npos) << lines;
}

INSTANTIATE_TEST_SUITE_P(Views, OneViewPerProcessTest,
                         ::testing::Values(ViewCase{"ChosenByTheEnvironment", "environment", true},
                                           ViewCase{"InstalledByTheProgram", "installed", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kst::ui
