// Computer Cleaning end to end in a prefix made by kst-setup: traces left by
// kst-traces, a preview by kst-clean, the start-up cleaning of all nine
// categories by KstApp.exe under the scripted view, then what is left, the
// counters in userinfo.ini and the "Last Items Cleaned" report.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "clean/cleaning_set.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/processes.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "tests/support/installed_suite.h"
#include "tests/support/running_program.h"

namespace kst::clean {
namespace {

using testing::RunTool;
using testing::ToolPath;
using testing::WaitFor;

constexpr char kUserInfo[] = "C:\\Program Files\\Kestrel\\userinfo.ini";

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

class CleaningProcessTest : public testing::InstalledSuiteTest {
 protected:
  testing::ToolResult Tool(const char* tool, std::vector<std::string> args) {
    args.insert(args.begin(), ToolPath(tool));
    return RunTool(args, prefix_.dir());
  }
  std::string Counter(const char* section, const char* key) {
    return platform::GetProfileString(kUserInfo, section, key, "");
  }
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
  WriteScript("* => cancel always\n");
  ASSERT_NO_FATAL_FAILURE(StartApp());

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
  EXPECT_EQ(testing::ReadHostFile(transcript_).find("\"dialog\":\"1160\""), std::string::npos);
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
