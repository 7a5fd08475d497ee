// The cleaning dialogs, the stored selections, the controller's runs and the
// two report windows.
#include <gtest/gtest.h>

#include <string>

#include "clean/cleaning_controller.h"
#include "clean/cleaning_dialogs.h"
#include "clean/cleaning_reports.h"
#include "clean/trace_files.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "tests/clean/clean_fixture.h"
#include "ui/plain_event_loop.h"
#include "ui/private_messages.h"

namespace kst::clean {
namespace {

// Creates the program folder in the machine prefix, stores it as the registry's install directory,
// and points the executable path there, so files kept beside the program resolve inside the
// prefix.
class CleaningChoiceTest : public testing::CleanFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::CreateDirectory("C:\\Program Files\\Kestrel"));
    ASSERT_TRUE(core::WriteRegString(platform::RegRoot::kLocalMachine, core::kSettingsKey,
                                     core::setting::kDir, "C:\\Program Files\\Kestrel"));
    // userinfo.ini lives beside the program, which must be the prefix's one.
    core::OverrideExecutablePath("C:\\Program Files\\Kestrel\\KstApp.exe");
  }
  // Clears the override so later tests do not inherit this fixture's program path.
  void TearDown() override { core::OverrideExecutablePath(""); }
  // The value starts at -1, so a result of -1 tells an unwritten value apart from the 0s and 1s
  // the tests expect.
  int32_t Stored(const char* key) {
    int32_t value = -1;
    core::GetIntSetting(core::kSettingsSection, key, &value);
    return value;
  }
  // Returns the rows of the request's first list item; at(0) throws if the request has no list.
  std::vector<std::string> Rows(const ui::DialogRequest& request) {
    return request.ItemsOf(ui::ItemKind::kList).at(0)->rows;
  }
  CleaningSets sets_;
};

// The digits are grouped in threes from the right: 1234567 gives "1,234,567", while 999 stays
// ungrouped.
TEST(FormatThousandsTest, GroupsOfThreeFromTheRight) {
  const struct {
    int64_t n;
    const char* text;
  } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {12000, "12,000"}, {1234567, "1,234,567"}};
  for (const auto& c : cases) EXPECT_EQ(FormatThousands(c.n), c.text);
}

// The preset cookie tick is cleared by the all-false answer. Start then shows only dialog "203"
// and stores 0 for every key, from the first ("iecook") to the last ("clntempex").
TEST_F(CleaningChoiceTest, StartWithNothingTickedSavesZerosAndShowsNoMessage) {
  sets_.manual.Set(kCookies, 1);
  view_.ThenChecks(kIdStart, {false, false, false, false, false});
  EXPECT_EQ(RunCleanDialog(0, true, &sets_), ui::IDOK);
  EXPECT_EQ(view_.DialogNames(), std::vector<std::string>{"203"});
  EXPECT_EQ(Stored("iecook"), 0);
  EXPECT_EQ(Stored("clntempex"), 0);  // all 18 keys are written
}

// Ticking only the third box adds a "MessageBox" captioned "OK!", which is answered with IDOK. The
// tick is then stored in memory and as "iecache".
TEST_F(CleaningChoiceTest, AddressBarAloneAsksToCloseTheBrowser) {
  view_.ThenChecks(kIdStart, {false, false, true, false, false}).Then(ui::IDOK);
  EXPECT_EQ(RunCleanDialog(0, true, &sets_), ui::IDOK);
  ASSERT_EQ(view_.DialogNames(), (std::vector<std::string>{"203", "MessageBox"}));
  EXPECT_EQ(view_.shown[1].caption, "OK!");
  EXPECT_EQ(sets_.manual.Get(kAddressBar), 1);
  EXPECT_EQ(Stored("iecache"), 1);
}

// The first dialog is answered with Windows Default, which reopens it with the boxes cleared.
// Cancel on the second showing then leaves both the in-memory set and the stored "recycle" at 1.
TEST_F(CleaningChoiceTest, SetAsDefaultThenCancelChangesNothingStored) {
  sets_.manual.Set(kRecycleBin, 1);
  SaveCleaningSets(sets_);
  view_.Then(kIdWindowsDefault).Then(ui::IDCANCEL);
  EXPECT_EQ(RunCleanDialog(0, false, &sets_), ui::IDCANCEL);
  ASSERT_EQ(view_.shown.size(), 2u);
  EXPECT_FALSE(view_.shown[1].ItemsOf(ui::ItemKind::kCheck)[0]->checked);  // cleared on screen
  EXPECT_EQ(sets_.manual.Get(kRecycleBin), 1);
  EXPECT_EQ(Stored("recycle"), 1);
}

// Dialog "1185" has nine boxes. Ticking the sixth and ninth stores "recycleex" and "clntempex" for
// the startup set, while the manual "recycle" key is written as 0. Loading then reads both sets
// back.
TEST_F(CleaningChoiceTest, SettingsDialogStoresTheStartupSetAndLoadingReadsBothSets) {
  view_.ThenChecks(ui::IDOK, {false, false, false, false, false, true, false, false, true});
  EXPECT_EQ(RunCleaningSettingsDialog(0, &sets_), ui::IDOK);
  EXPECT_EQ(view_.shown[0].dialog, "1185");
  EXPECT_EQ(Stored("recycleex"), 1);
  EXPECT_EQ(Stored("clntempex"), 1);
  EXPECT_EQ(Stored("recycle"), 0);
  CleaningSets loaded;
  LoadCleaningSets(&loaded);
  EXPECT_EQ(loaded.startup.Get(kRecycleBin), 1);
  EXPECT_FALSE(loaded.startup.AnyBrowser());
  EXPECT_FALSE(loaded.manual.Any());
}

// Counters of 0 show as "--". Totals are summed from the five rows: 3+0+1+0+1000 = 1,004 items and
// 12000+1234567 = 1,246,567 bytes. That gives 8 rows: header, five items, a blank spacer and the
// total.
TEST_F(CleaningChoiceTest, LastItemsCleanedShowsCountersAndDashesForNothing) {
  WriteCounters("CLNIECOOKIE", 3, 12000);
  WriteCounters("CLNHISTORY", 0, 0);
  WriteCounters("CLNADDRESSBAR", 1, 0);
  WriteCounters("CLNAUTOCOMP", 0, 0);
  WriteCounters("CLNIETEMP", 1000, 1234567);
  const ui::DialogRequest report = LastItemsCleanedRequest(kReportModeBrowser);
  EXPECT_EQ(report.dialog, "1160");
  EXPECT_EQ(report.caption, "Clean Internet Explorer");
  EXPECT_EQ(report.background, "bkimage\\tlb_11.bmp");
  const std::vector<std::string> rows = Rows(report);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0], "Name\tItems Cleaned\tMemory Recovered");
  EXPECT_EQ(rows[1], "I.E. Cookies\t3\t12,000 Bytes");
  EXPECT_EQ(rows[2], "I.E. History\t--\t-- Bytes");
  EXPECT_EQ(rows[6], "    \t\t");
  EXPECT_EQ(rows[7], "    Total:\t1,004\t1,246,567 Bytes");
}

// The totals come from LNTOTALDA (5 and 4,096), not from the row sum. The documents row shows 1
// item and "--" bytes without any counter written. That gives 7 rows: header, four items, spacer
// and total.
TEST_F(CleaningChoiceTest, NewItemsFoundTakesItsTotalsFromTheAnalysis) {
  WriteCounters("LNRECYCLE", 2, 2048);
  WriteCounters("LNTOTALDA", 5, 4096);
  const ui::DialogRequest report = NewItemsFoundRequest(kReportModeWindows);
  EXPECT_EQ(report.dialog, "1161");
  EXPECT_EQ(report.caption, "Clean Windows System");
  EXPECT_EQ(report.background, "bkimage\\tlb_12.bmp");
  const std::vector<std::string> rows = Rows(report);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[1], "Recycle Bin\t2\t2,048 Bytes");
  EXPECT_EQ(rows[2], "Document Records under \"Documents\"\t1\t-- Bytes");  // never analysed
  EXPECT_EQ(rows[5], "   \t\t");
  EXPECT_EQ(rows[6], "   Total:\t5\t4,096 Bytes");
}

// The controller with a real loop: runs, messages and the reports' chain.
class ControllerTest : public CleaningChoiceTest {
 protected:
  // Each round posts a filler message that the window ignores, plus a quit, so Run returns. Rounds
  // repeat up to 2000 times with 2 ms sleeps, stopping early once the awaited message has reached
  // the window.
  void Pump(ui::WindowHandle window, uint32_t until_message) {
    for (int i = 0; i < 2000 && !seen_[until_message]; ++i) {
      loop_.PostMessage(window, 0x7FFF, 0, 0);
      loop_.PostQuitMessage(0);
      loop_.Run();
      usleep(2000);
    }
  }
  // Records every non-filler message the window receives and the wparam of its last delivery.
  ui::WindowHandle MainWindow() {
    return loop_.CreateWindow([this](ui::WindowHandle, uint32_t m, ui::WParam w, ui::LParam) {
      if (m == 0x7FFF) return ui::LResult{0};
      seen_[m] = true;
      wparam_[m] = w;
      return ui::LResult{0};
    });
  }
  ui::PlainEventLoop loop_;
  std::map<uint32_t, bool> seen_;
  std::map<uint32_t, ui::WParam> wparam_;
};

// Only the startup set runs, even with enabled set to true, and no kMsgCleaningDone reaches the
// window. The test waits for the run to end first and then pumps, so a late done message would
// still be seen.
TEST_F(ControllerTest, StartupCleaningRunsTheStartupSetWithoutAReport) {
  Write("C:\\Temp\\x.tmp", "x");
  sets_.manual.Set(kCookies, 1);         // the manual set must not be what runs
  sets_.startup.Set(kSearchRecords, 1);  // only a Windows category
  CleaningController controller(loop_, sets_);
  const ui::WindowHandle main = MainWindow();
  controller.StartupCleaning(main, /*enabled=*/true);
  for (int i = 0; i < 2000 && controller.Running(); ++i) usleep(2000);
  Pump(main, ui::kMsgCleaningDone);
  EXPECT_FALSE(seen_[ui::kMsgCleaningDone]);
  EXPECT_EQ(ReadCounters("CLNSEARCH").items, 1);
  EXPECT_EQ(ReadCounters("CLNIECOOKIE").items, 1);  // never reset: the browser group did not run
  EXPECT_EQ(ReadCounters("CLNRECYCLE").items, 0);
}

// The done message's wparam is 2 for kReportWindows, and the progress window opens as dialog
// "1159". The queued answers then walk the report chain: 1160 (OK), 1161 (OK), then 1160 again
// (cancel), all in Windows mode.
TEST_F(ControllerTest, AManualRunPostsItsReportKindAndTheReportsLeadIntoEachOther) {
  sets_.manual.Set(kRecycleBin, 1);
  CleaningController controller(loop_, sets_);
  const ui::WindowHandle main = MainWindow();
  ASSERT_TRUE(controller.StartCleaning(main, &sets_.manual, 1, 0, kReportWindows));
  Pump(main, ui::kMsgCleaningDone);
  ASSERT_TRUE(seen_[ui::kMsgCleaningDone]);
  EXPECT_EQ(wparam_[ui::kMsgCleaningDone], 2u);
  EXPECT_EQ(view_.opened.at(controller.progress_window()).dialog, "1159");

  // "&New Items Found" asks for an analysis; its end opens New Items Found,
  // whose "&Last Items Cleaned" leads back to the same mode's first report.
  view_.Then(ui::IDOK).Then(ui::IDOK).Then(ui::IDCANCEL);
  // The handlers are called directly, as the main window's owner would call them, and each one is
  // pumped until the message it posts arrives.
  controller.OnCleaningDone(main, 0);
  Pump(main, ui::kMsgAnalysisStart);
  ASSERT_TRUE(seen_[ui::kMsgAnalysisStart]);
  controller.OnAnalysisStart(main);
  Pump(main, ui::kMsgAnalysisDone);
  ASSERT_TRUE(seen_[ui::kMsgAnalysisDone]);
  controller.OnAnalysisDone(main);
  EXPECT_EQ(view_.DialogNames(), (std::vector<std::string>{"1160", "1161", "1160"}));
  EXPECT_EQ(view_.shown[2].caption, "Clean Windows System");
  // The analysis total must equal the sum of the four per-category analysis counters.
  EXPECT_EQ(ReadCounters("LNTOTALDA").items,
            ReadCounters("LNRECYCLE").items + ReadCounters("LNRECENT").items +
                ReadCounters("LNSEARCH").items + ReadCounters("LNTEMP").items);
}

}  // namespace
}  // namespace kst::clean
