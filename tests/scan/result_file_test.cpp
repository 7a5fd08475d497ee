// The result files: the line format, appending, and reading back damaged files.
#include "scan/result_file.h"

#include <gtest/gtest.h>

#include "tests/core/installed_app_fixture.h"

namespace kst::scan {
namespace {

// Fills category, threat and action with fixed values so only name, kind and description differ
// between hits.
ThreatRecord Hit(std::string object, std::string kind, std::string description) {
  ThreatRecord hit;
  hit.name = std::move(object);
  hit.kind = std::move(kind);
  hit.category = "Spyware";
  hit.threat = "High";
  hit.action = "Remove";
  hit.description = std::move(description);
  return hit;
}

// Joins name and description so one comparison checks where each line was split.
std::vector<std::string> Objects(const HitList& hits) {
  std::vector<std::string> objects;
  for (const ThreatRecord& hit : hits) objects.push_back(hit.name + "|" + hit.description);
  return objects;
}

// A line needs six ';' fields, and extra semicolons stay in the object name, so fields are taken
// from the right. Short, blank and 5000-character-name lines are skipped. A bare LF and a missing
// last line end are accepted, and NUL or 0xFF bytes yield nothing.
TEST(ResultTextTest, KeepsWellFormedLinesAndSkipsDamagedOnes) {
  const std::string text =
      "C:\\a.exe;Spyware;Spyware;High;Remove;first\r\n"
      "only;four;fields;here\r\n"
      "\r\n"
      "C:\\odd;name\\b.exe;Spyware;Spyware;High;Remove;object holds a semicolon\n" +
      std::string(5000, 'x') + ";a;b;c;d;e\r\n" +
      "C:\\last.exe;;Virus;Threat;Clean;no line end";
  EXPECT_EQ(Objects(ParseResultText(text)),
            (std::vector<std::string>{"C:\\a.exe|first", "C:\\odd;name\\b.exe|object holds a semicolon",
                                      "C:\\last.exe|no line end"}));
  EXPECT_TRUE(ParseResultText(std::string("\0\xff;\n", 4)).empty());
}

class ResultFileTest : public kst::testing::InstalledAppTest {};

// Quick scan and Active Protect check share one file. Each append adds CRLF-ended lines after
// those present, and DeleteResultFile leaves nothing to read.
TEST_F(ResultFileTest, EachModeHasItsFileAndHitsAreAppended) {
  EXPECT_EQ(ResultFilePath(kQuickScan), "C:\\Program Files\\Kestrel\\ScanResult.txt");
  EXPECT_EQ(ResultFilePath(kActiveProtectCheck), "C:\\Program Files\\Kestrel\\ScanResult.txt");
  EXPECT_EQ(ResultFilePath(kFullScan), "C:\\Program Files\\Kestrel\\ScanResult2.txt");
  EXPECT_EQ(ResultFilePath(kCustomScan), "C:\\Program Files\\Kestrel\\ScanResult3.txt");

  ASSERT_TRUE(AppendResultFile(kFullScan, {Hit("C:\\a.exe", "Spyware", "one")}));
  ASSERT_TRUE(AppendResultFile(kFullScan, {Hit("C:\\b.exe", "Keylogger", "two")}));
  EXPECT_EQ(kst::testing::ReadHostFile(prefix_->Host(ResultFilePath(kFullScan))),
            "C:\\a.exe;Spyware;Spyware;High;Remove;one\r\n"
            "C:\\b.exe;Keylogger;Spyware;High;Remove;two\r\n");
  EXPECT_EQ(ReadResultFile(kFullScan).size(), 2u);
  DeleteResultFile(kFullScan);
  EXPECT_TRUE(ReadResultFile(kFullScan).empty());
}

}  // namespace
}  // namespace kst::scan
