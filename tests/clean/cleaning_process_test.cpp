// Computer Cleaning end to end in a prefix made by kst-setup: traces left by
// kst-traces, a preview by kst-clean, the start-up cleaning of all nine
// categories by KstApp.exe under the scripted view, then what is left, the
// counters in userinfo.ini and the "Last Items Cleaned" report.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "clean/cleaning_set.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/processes.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "tests/support/temp_prefix.h"

namespace kst::clean {
namespace {

using testing::RunTool;
using testing::ToolPath;

constexpr char kExe[] = "C:\\Program Files\\Kestrel\\KstApp.exe";
constexpr char kUserInfo[] = "C:\\Program Files\\Kestrel\\userinfo.ini";

bool WaitFor(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// "name  items  bytes" lines of kst-clean's tables, numbers without commas.
std::map<std::string, std::pair<std::string, std::string>> Table(const std::string& text) {
  std::map<std::string, std::pair<std::string, std::string>> rows;
  std::istringstream in(text);
  std::string name, items, bytes;
  while (in >> name >> items >> bytes) {
    auto plain = [](std::string s) {
      std::erase(s, ',');
      return s;
    };
    rows[name] = {plain(items), plain(bytes)};
  }
  return rows;
}

class CleaningProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto setup = RunTool({ToolPath("kst-setup")}, prefix_.dir());
    ASSERT_EQ(setup.exit_code, 0) << setup.output;
  }
  void TearDown() override {
    if (program_ && !program_->Wait(0)) {
      RunTool({prefix_.Host(kExe), "quit"}, prefix_.dir());
      if (!program_->Wait(10'000)) platform::TerminateProcess(program_->pid(), 1);
      program_->Wait(5'000);
    }
  }
  testing::ToolResult Tool(const char* tool, std::vector<std::string> args) {
    args.insert(args.begin(), ToolPath(tool));
    return RunTool(args, prefix_.dir());
  }
  std::string Counter(const char* section, const char* key) {
    return platform::GetProfileString(kUserInfo, section, key, "");
  }

  testing::TempPrefix prefix_;
  std::unique_ptr<platform::Process> program_;
};

TEST_F(CleaningProcessTest, StartupCleaningRemovesWhatThePreviewFoundAndReportsIt) {
  ASSERT_EQ(Tool("kst-traces", {"make", "3"}).exit_code, 0);
  ASSERT_EQ(Tool("kst-traces", {"add", "readonly-cookie", "kept.test"}).exit_code, 0);
  const auto preview = Tool("kst-clean", {"preview"});
  ASSERT_EQ(preview.exit_code, 0) << preview.output;
  const auto found = Table(preview.output);
  ASSERT_EQ(found.at("iecache").first, "6") << preview.output;  // two pages a site
  ASSERT_EQ(found.at("cookies").first, "4") << preview.output;  // three sites and the kept one
  ASSERT_EQ(found.at("addressbar").first, "3");
  ASSERT_EQ(found.at("autocomplete").first, "1");
  ASSERT_EQ(found.at("search").first, "1");
  ASSERT_EQ(found.at("recyclebin").first, "1");
  ASSERT_EQ(found.at("documents").first, "1");

  // Start-up cleaning on, the nine categories chosen for it, none for manual runs.
  ASSERT_TRUE(core::SetIntSetting(core::kSettingsSection, core::setting::kStClean, 1));
  for (const CategoryInfo& c : kCategories)
    ASSERT_TRUE(core::SetIntSetting(core::kSettingsSection, c.key_ex, 1));
  const std::string transcript = prefix_.dir() + "/ui-transcript.jsonl";
  prefix_.WriteHostFile(prefix_.dir() + "/ui-script.txt", "* => cancel always\n");
  setenv("KESTREL_UI", "scripted", 1);
  setenv("KESTREL_UI_SCRIPT", (prefix_.dir() + "/ui-script.txt").c_str(), 1);
  setenv("KESTREL_UI_TRANSCRIPT", transcript.c_str(), 1);
  platform::CloseRegistryHives();
  program_ = platform::StartProcess(std::string("\"") + kExe + "\"");
  unsetenv("KESTREL_UI");
  unsetenv("KESTREL_UI_SCRIPT");
  unsetenv("KESTREL_UI_TRANSCRIPT");
  ASSERT_NE(program_, nullptr);

  // The run ends with the system temporary files, the last category.
  ASSERT_TRUE(WaitFor(
      [&] {
        return Counter("CLNTEMP", "ITEMS") != "" &&
               Tool("kst-traces", {"list"}).output.find("~setup.tmp") == std::string::npos;
      },
      60'000))
      << Tool("kst-traces", {"list"}).output;
  ASSERT_TRUE(WaitFor([&] { return Counter("CLNIECOOKIE", "ITEMS") == "3"; }, 10'000));

  // Only the read-only cookie and the bin's own index are left.
  const std::string left = Tool("kst-traces", {"list"}).output;
  EXPECT_NE(left.find("kept.test"), std::string::npos) << left;
  EXPECT_EQ(left.find("~setup.tmp"), std::string::npos) << left;
  for (const char* kind :
       {"cache ", "history ", "typed ", "autocomplete ", "document ", "search "}) {
    EXPECT_EQ(left.find(std::string("\n") + kind), std::string::npos) << kind << "\n" << left;
    EXPECT_NE(left.rfind(kind, 0), 0u) << kind << "\n" << left;
  }
  EXPECT_EQ(left.find("Dc0"), std::string::npos) << left;

  // What was removed is what the preview found (the kept cookie aside).
  const auto cleaned = Tool("kst-clean", {"report"});
  ASSERT_EQ(cleaned.exit_code, 0) << cleaned.output;
  EXPECT_EQ(Counter("CLNIETEMP", "ITEMS"), found.at("iecache").first);
  EXPECT_EQ(Counter("CLNIETEMP", "BYTES"), found.at("iecache").second);
  EXPECT_EQ(Counter("CLNADDRESSBAR", "ITEMS"), found.at("addressbar").first);
  EXPECT_EQ(Counter("CLNRECENT", "ITEMS"), found.at("documents").first);
  EXPECT_EQ(Counter("CLNRECYCLE", "ITEMS"), found.at("recyclebin").first);
  EXPECT_EQ(Counter("CLNAUTOCOMP", "ITEMS"), "1");  // reset values: no counting
  EXPECT_EQ(Counter("CLNSEARCH", "ITEMS"), "1");
  EXPECT_NE(cleaned.output.find("I.E. Temp Files"), std::string::npos) << cleaned.output;
  EXPECT_NE(cleaned.output.find("Total:"), std::string::npos) << cleaned.output;

  int32_t runs = 0;
  core::GetIntSetting(core::kSettingsSection, "autocleanp", &runs);
  EXPECT_EQ(runs, 1);
  // No report follows a start-up cleaning.
  EXPECT_EQ(testing::ReadHostFile(transcript).find("\"dialog\":\"1160\""), std::string::npos);
}

TEST(CleaningToolTest, RefusesUnknownCategoriesAndCommandsInOneLine) {
  testing::TempPrefix prefix;
  struct Case {
    std::vector<std::string> args;
    int exit_code;
  } cases[] = {
      {{"clean", "everything"}, 2},
      {{"frobnicate"}, 2},
      {{"clean"}, 2},
      {{"clean", "cookies"}, 2},  // not installed: nothing would record it
      {{"list"}, 0},
      {{"preview", "cookies", "search"}, 0},
      {{"--help"}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {ToolPath("kst-clean")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto result = RunTool(argv, prefix.dir());
    EXPECT_EQ(result.exit_code, c.exit_code) << c.args[0] << "\n" << result.output;
    if (c.exit_code == 2) {
      EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
    }
  }
}

}  // namespace
}  // namespace kst::clean
