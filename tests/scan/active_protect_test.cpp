// Active Protect's side in the main program: the periodic process check that
// reports only new findings, and the tracking cookies at start-up with the
// choice remembered for 14 days.
#include "scan/active_protect.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "core/statistics.h"
#include "platform/shell_folders.h"
#include "scan/result_file.h"
#include "scan/tracking_cookies.h"
#include "tests/scan/scan_fixture.h"

namespace kst::scan {
namespace {

// Builds a hit whose kind is given and whose object goes in through EntryHit; the test below reads
// that object back from name, so the pair name and kind is what NewFindings compares.
ThreatRecord Hit(const std::string& object, const std::string& kind) {
  ThreatRecord entry;
  entry.kind = kind;
  return EntryHit(entry, object);
}

TEST(NewFindingsTest, OnlyHitsWhoseObjectAndKindNoLineStartsWithAreNew) {
  const std::string file =
      "C:\\a.exe;Spyware;Spyware;High;Remove;x\r\n"
      "c:\\B.EXE;spyware;Spyware;High;Remove;x\r\n";
  // Traced against the two result lines: a.exe with Spyware matches the first line, and b.exe with
  // Spyware matches the second although case differs, so the comparison ignores case. a.exe with
  // Spy and a.ex with Spyware stay new even though their texts begin the first line, so the object
  // and kind must end at a field separator to match.
  const HitList hits{Hit("C:\\a.exe", "Spyware"), Hit("C:\\b.exe", "Spyware"),
                     Hit("C:\\a.exe", "Spy"), Hit("C:\\a.ex", "Spyware"),
                     Hit("C:\\c.exe", "Spyware")};
  HitList fresh = NewFindings(hits, file);
  std::vector<std::string> objects;
  for (const ThreatRecord& hit : fresh) objects.push_back(hit.name + "|" + hit.kind);
  EXPECT_EQ(objects,
            (std::vector<std::string>{"C:\\a.exe|Spy", "C:\\a.ex|Spyware", "C:\\c.exe|Spyware"}));
  // With no earlier result text, every hit counts as new.
  EXPECT_EQ(NewFindings(hits, "").size(), hits.size());
}

// Plants two cookies whose domains the tests expect to be listed, one of them in the low
// subfolder, and one for example.org that every test expects to survive.
class CookieTest : public testing::ScanTest {
 protected:
  void SetUp() override {
    ScanTest::SetUp();
    cookies_ = platform::SpecialFolderPath(platform::kCsidlCookies, true);
    Write(cookies_ + "\\user@doubleclick.net[1].txt", "tracking");
    Write(cookies_ + "\\low\\user@atdmt.com[2].txt", "tracking");
    Write(cookies_ + "\\user@example.org[1].txt", "a cookie of a site the user chose");
  }
  // Stores a choice made `days_ago` days before now (local midnight of that day).
  void Remember(int32_t choice, int days_ago) {
    // The LL literal makes the product 64-bit, so a large days_ago is not multiplied in int.
    const std::tm then = platform::LocalTime(clock_.Now() - days_ago * 86'400LL);
    core::SetIntSetting(core::kSettingsSection, core::setting::kActiveProtectAction, choice);
    // tm_year counts from 1900 and tm_mon from 0, so the stored values are the calendar year and a
    // month from 1 to 12.
    core::SetIntSetting(core::kSettingsSection, core::setting::kApaYear, then.tm_year + 1900);
    core::SetIntSetting(core::kSettingsSection, core::setting::kApaMonth, then.tm_mon + 1);
    core::SetIntSetting(core::kSettingsSection, core::setting::kApaDay, then.tm_mday);
  }
  int32_t Stored(const char* key) {
    // Starts at -1, which is what a caller gets if GetIntSetting leaves it unwritten.
    int32_t value = -1;
    core::GetIntSetting(core::kSettingsSection, key, &value);
    return value;
  }
  // Looks only at the two listed cookies; the example.org file is checked separately.
  bool TrackingCookiesLeft() {
    return Exists(cookies_ + "\\user@doubleclick.net[1].txt") ||
           Exists(cookies_ + "\\low\\user@atdmt.com[2].txt");
  }
  std::string cookies_;
};

TEST_F(CookieTest, TheScanFindsListedDomainsInEverySubfolder) {
  HitList hits;
  ScanTrackingCookies(scan_->database(), &hits);
  // The two listed cookies are found, including the one in the low subfolder; the example.org
  // cookie is not reported.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].kind, "Tracking Cookie");
}

// At 13 days the stored choice is applied without asking; at 15 days it has lapsed, so the window
// is shown and, being closed, deletes nothing.
TEST_F(CookieTest, TheRememberedChoiceHoldsForFourteenDays) {
  const struct {
    const char* what;
    int32_t choice;
    int days_ago;
    bool window;
    bool deleted;
  } cases[] = {
      {"delete, 13 days ago", kDeleteCookies, 13, false, true},
      {"leave, 13 days ago", kLeaveCookies, 13, false, false},
      {"delete, 15 days ago", kDeleteCookies, 15, true, false},
      {"never asked", kAskAboutCookies, 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written again on each pass because the deleting case removes it.
    Write(cookies_ + "\\user@doubleclick.net[1].txt", "tracking");
    Remember(c.choice, c.days_ago);
    Answer("");  // no answer: the window is closed with its close box
    HandleTrackingCookiesAtStartup(scan_->database());
    // Each logged line naming dialog 1188 is one showing of the cookie window.
    EXPECT_EQ(Lines("\"dialog\":\"1188\"").size(), c.window ? 1u : 0u);
    EXPECT_EQ(!Exists(cookies_ + "\\user@doubleclick.net[1].txt"), c.deleted);
    if (c.window) {
      // Closed with its close box: asked again next time, from today.
      EXPECT_EQ(Stored(core::setting::kActiveProtectAction), kAskAboutCookies);
      // The date is reset to today, so the fourteen days start again from now.
      EXPECT_EQ(Stored(core::setting::kApaDay), platform::LocalTime(clock_.Now()).tm_mday);
    }
  }
  // Across all four cases, a cookie for a domain that is not listed is never deleted.
  EXPECT_TRUE(Exists(cookies_ + "\\user@example.org[1].txt"));
}

TEST_F(CookieTest, TheWindowsButtonsDecideAndAreRemembered) {
  // Auto Skip is stored as kLeaveCookies and leaves both listed cookies in place.
  Answer("dialog:1188 => button=\"Auto &Skip\"\n");
  HandleTrackingCookiesAtStartup(scan_->database());
  EXPECT_EQ(Stored(core::setting::kActiveProtectAction), kLeaveCookies);
  EXPECT_TRUE(TrackingCookiesLeft());
  const auto windows = Lines("\"dialog\":\"1188\"");
  ASSERT_EQ(windows.size(), 1u);
  // The log escapes the tab that follows the file name as backslash t.
  EXPECT_NE(windows[0].find("user@doubleclick.net[1].txt\\t"), std::string::npos) << windows[0];
  EXPECT_NE(windows[0].find("Automatically Deleted!"), std::string::npos);

  // Resets to asking; otherwise the leave choice just stored with today's date would suppress the
  // window.
  Remember(kAskAboutCookies, 0);
  Answer("dialog:1188 => button=\"Auto &Delete\"\n");
  HandleTrackingCookiesAtStartup(scan_->database());
  EXPECT_EQ(Stored(core::setting::kActiveProtectAction), kDeleteCookies);
  EXPECT_FALSE(TrackingCookiesLeft());
  // Both deleted cookies are added to the kTrCookies statistic.
  EXPECT_EQ(core::ReadStatistic(core::setting::kTrCookies), 2);
  EXPECT_TRUE(Exists(cookies_ + "\\user@example.org[1].txt"));
}

// A cookie that is a symbolic link is removed as a link: the file it points to keeps its content.
TEST_F(CookieTest, DeletingALinkedCookieLeavesWhatItPointsTo) {
  Write("C:\\Important\\data.txt", "keep me");
  std::filesystem::create_symlink(Host("C:\\Important\\data.txt"),
                                  Host(cookies_ + "\\user@atdmt.com[9].txt"));
  EXPECT_TRUE(DeleteTrackingCookies(scan_->database()));
  EXPECT_FALSE(Exists(cookies_ + "\\user@atdmt.com[9].txt"));
  EXPECT_EQ(kst::testing::ReadHostFile(Host("C:\\Important\\data.txt")), "keep me");
}

TEST_F(CookieTest, WithoutCookiesTheWindowShowsItsSummaryRow) {
  // With an empty list, the second item's second row names the cookie folder itself in the place
  // where a file would go.
  const std::string row = DescribeTrackingCookieWindow({}).items[1].rows.at(1);
  EXPECT_EQ(row, "danger\t" + cookies_ + "\tTracking Cookies\tSevere\tAutomatically Deleted!");
}

}  // namespace
}  // namespace kst::scan
