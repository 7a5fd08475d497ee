/*
 * Runs the installed suite from a test fixture. SetUp runs kst-setup in the prefix and fixes the
 * host paths of the script and transcript. StartApp and RunScripted then pass those paths to the
 * program as the scripted view's files. EndApp, also run by TearDown, asks the app to quit and
 * drops the handle.
 */
#include "tests/support/installed_suite.h"

#include "tests/support/running_program.h"

namespace kst::testing {

void InstalledSuiteTest::SetUp() {
  const ToolResult setup = RunTool({ToolPath("kst-setup")}, prefix_.dir());
  ASSERT_EQ(setup.exit_code, 0) << setup.output;
  script_ = prefix_.dir() + "/ui-script.txt";
  transcript_ = prefix_.dir() + "/ui-transcript.jsonl";
}

void InstalledSuiteTest::WriteScript(std::string_view answers) const {
  prefix_.WriteHostFile(script_, answers);
}

void InstalledSuiteTest::StartApp() {
  // The Windows path is quoted because it contains a space.
  app_ = StartScripted(std::string("\"") + kInstalledApp + "\"", script_, transcript_);
  ASSERT_NE(app_, nullptr);
}

void InstalledSuiteTest::StartAppAtFirstPanel(int timeout_ms) {
  ASSERT_NO_FATAL_FAILURE(StartApp());
  ASSERT_TRUE(WaitForFirstPanel(timeout_ms));
}

void InstalledSuiteTest::EndApp() {
  EndProgram(app_.get(), {prefix_.Host(kInstalledApp), "quit"}, prefix_.dir());
  app_.reset();
}

ToolResult InstalledSuiteTest::RunScripted(const std::vector<std::string>& argv) const {
  return RunTool(argv, prefix_.dir(),
                 {{"KESTREL_UI", "scripted"},
                  {"KESTREL_UI_SCRIPT", script_},
                  {"KESTREL_UI_TRANSCRIPT", transcript_}});
}

}  // namespace kst::testing
