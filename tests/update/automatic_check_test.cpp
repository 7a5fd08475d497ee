/*
 * Tests AutoUpdate's automatic check on a virtual-time event loop with a fake clock. When the
 * server has something new, the panel window gets one kMsgUpdateRequest. With nothing new, a
 * reminder window (dialog 1176) opens three days after the stored update date, or fourteen once
 * the shown flag is set. A newer program build brings dialog 149. The fixture publishes and
 * installs versions 3, 4 and 5, so a check finds nothing new until a test publishes other numbers.
 * Check drives the loop until the check on its worker finishes, and each test reads the outcome
 * from the dialog transcript, the host and the stored settings.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "tests/update/update_fixture.h"
#include "ui/private_messages.h"
#include "ui/virtual_time_event_loop.h"
#include "update/auto_update.h"
#include "update/schedule.h"
#include "update/update_worker.h"

namespace kst::update {
namespace {

constexpr char kLatest[] = "You already have the latest definitions.";

// The automatic check and the reminder on the virtual-time loop: the
// reminder window's seconds pass without waiting.
class AutomaticCheckTest : public testing::UpdateTest {
 protected:
  // Installs the fake clock and then the virtual-time loop as the global ones. TearDown removes
  // them in reverse before the base fixture tears down.
  void SetUp() override {
    UpdateTest::SetUp();
    platform::SetClock(&clock_);
    ui::SetEventLoop(&loop_);
    panel_ = loop_.CreateWindow(
        [this](ui::WindowHandle, uint32_t message, ui::WParam, ui::LParam) -> ui::LResult {
          if (message == ui::kMsgUpdateRequest) ++update_requests_;
          return 0;
        });
    UseScript("* => IDOK always");
    // Published versions equal to the installed ones make the baseline check find nothing new.
    Publish(3, 4, 5);
    InstallPublished(3, 4);
    StoreDefinitionsVersion(5);
    host_.SetInstalledVersion(Database::kThreat, 3);
    host_.SetInstalledVersion(Database::kWebsite, 4);
  }
  void TearDown() override {
    ui::SetEventLoop(nullptr);
    platform::SetClock(nullptr);
    UpdateTest::TearDown();
  }

  // Stores the update date `days` before today (fake clock).
  void StoreDateDaysAgo(int days, int32_t shown) {
    // Moving tm_mday back and normalising through MakeLocalTime crosses month and year ends. For
    // example, March 2 minus 3 days gives tm_mday -1, which becomes February 27 in a non-leap
    // year. tm_isdst -1 leaves daylight saving to be worked out for the new date.
    std::tm tm = platform::LocalTime(clock_.Now());
    tm.tm_mday -= days;
    tm.tm_isdst = -1;
    const std::tm date = platform::LocalTime(platform::MakeLocalTime(tm));
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted to calendar values before
    // storing.
    core::SetIntSetting(core::kSettingsSection, core::setting::kUpdateYear, date.tm_year + 1900);
    core::SetIntSetting(core::kSettingsSection, core::setting::kUpdateMonth, date.tm_mon + 1);
    core::SetIntSetting(core::kSettingsSection, core::setting::kUpdateDay, date.tm_mday);
    core::SetIntSetting(core::kSettingsSection, core::setting::kUpdateFlag, shown);
  }

  // Runs the check and what follows it on this (the loop) thread.
  void Check() {
    // The check runs off this thread. The loop is pumped until it reports done, then once more so
    // messages posted at its end are handled before the test inspects the results.
    updates_.StartCheck(panel_);
    while (updates_.check_running()) {
      loop_.RunUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    loop_.RunUntilIdle();
  }
  // Counts openings of dialog 1176, the reminder window.
  size_t ReminderWindows() { return Transcript("\"event\":\"open\",\"dialog\":\"1176\"").size(); }

  platform::FakeClock clock_;
  // Members initialise in declaration order, so the loop is built after the clock it is given, and
  // updates_ after the loop and host it uses.
  ui::VirtualTimeEventLoop loop_{&clock_};
  testing::RecordingHost host_;
  AutoUpdate updates_{loop_, host_};
  ui::WindowHandle panel_ = 0;
  int update_requests_ = 0;
};

TEST_F(AutomaticCheckTest, NewsAsksThePanelForAnUpdateRun) {
  struct Case {
    const char* name;
    int32_t threat, web, definitions;
  };
  // Each case publishes one value different from the installed 3, 4 or 5. Even a lower threat
  // version (2) counts as news and must produce exactly one update request and no reminder.
  const Case cases[] = {
      {"threat database", 6, 4, 5},
      {"website database", 3, 6, 5},
      {"definitions", 3, 4, 6},
      {"an older database counts too", 2, 4, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    update_requests_ = 0;
    Publish(c.threat, c.web, c.definitions);
    Check();
    EXPECT_EQ(update_requests_, 1);
    EXPECT_EQ(ReminderWindows(), 0u);
  }
  // The check itself downloads nothing but head and version files.
  EXPECT_EQ(server_.RequestCount("/kestrel/update/kgseed.dat"), 0u);
  EXPECT_EQ(server_.RequestCount("/kestrel/defs/qs_scan/qshn2.dat"), 0u);
}

TEST_F(AutomaticCheckTest, ReminderThreeDaysAfterTheLastUpdateThenFourteen) {
  // Two days after the last update there is no reminder. At three days with the shown flag at 0,
  // the reminder opens without any update request.
  StoreDateDaysAgo(2, 0);
  Check();
  EXPECT_EQ(ReminderWindows(), 0u);

  StoreDateDaysAgo(3, 0);
  Check();
  EXPECT_EQ(update_requests_, 0);
  ASSERT_EQ(ReminderWindows(), 1u);
  // The window plays its texts and bar and closes by itself.
  EXPECT_EQ(Transcript("Send Request ...").size(), 1u);
  EXPECT_EQ(Transcript("Receiving Data ...").size(), 1u);
  // The reminder's bar in item 1000 must pass 250, 500, 750 and 1000, once each.
  for (const char* position : {"250", "500", "750", "1000"}) {
    EXPECT_EQ(Transcript(std::string("\"item\":1000,\"text\":\"") + position + "\"").size(), 1u)
        << position;
  }
  EXPECT_EQ(Transcript(kLatest).size(), 1u);
  EXPECT_EQ(host_.database_reloads, 1);
  // After the reminder, the stored date is today and the shown flag is 1.
  const UpdateDate stored = ReadUpdateDate();
  const std::tm today = platform::LocalTime(clock_.Now());
  EXPECT_EQ(stored.year, today.tm_year + 1900);
  EXPECT_EQ(stored.month, today.tm_mon + 1);
  EXPECT_EQ(stored.day, today.tm_mday);
  EXPECT_EQ(stored.shown, 1);
  // Nothing was downloaded for it.
  EXPECT_EQ(server_.RequestCount("/kestrel/defs/qs_scan/qshn2.dat"), 0u);

  // With the flag set, the next reminder waits until fourteen days: thirteen days still gives only
  // the one window.
  StoreDateDaysAgo(13, 1);
  Check();
  EXPECT_EQ(ReminderWindows(), 1u);
  StoreDateDaysAgo(14, 1);
  Check();
  EXPECT_EQ(ReminderWindows(), 2u);
}

TEST_F(AutomaticCheckTest, StoppedReminderReloadsNothingButCounts) {
  // The script presses "&Stop Auto-Update" in the reminder and confirms with IDYES. The databases
  // are not reloaded and the latest-definitions text never appears, yet the shown flag is still
  // set.
  UseScript(
      "window:1176 => button=\"&Stop Auto-Update\"\n"
      "text:\"stop the Auto-Update\" => IDYES\n* => IDOK always");
  StoreDateDaysAgo(30, 0);
  Check();
  EXPECT_EQ(ReminderWindows(), 1u);
  EXPECT_EQ(host_.database_reloads, 0);
  EXPECT_TRUE(Transcript(kLatest).empty());
  EXPECT_EQ(ReadUpdateDate().shown, 1);
}

TEST_F(AutomaticCheckTest, NoReminderWithoutAConnection) {
  StoreDateDaysAgo(30, 0);
  // With the server stopped, the check neither reminds nor asks for an update, and the shown flag
  // stays 0.
  server_.Stop();
  Check();
  EXPECT_EQ(ReminderWindows(), 0u);
  EXPECT_EQ(update_requests_, 0);
  EXPECT_EQ(ReadUpdateDate().shown, 0);
}

TEST_F(AutomaticCheckTest, ANewerProgramBuildBringsTheProgramUpdateWindow) {
  // Today's date keeps the reminder out of the way. Published build 396 brings no dialog 149, and
  // 397 brings exactly one.
  StoreDateDaysAgo(0, 0);
  for (int build : {396, 397}) {
    SCOPED_TRACE(build);
    Publish(3, 4, 5, build);
    Check();
    EXPECT_EQ(Transcript("\"dialog\":\"149\"").size(), build == 397 ? 1u : 0u);
  }
  EXPECT_EQ(Transcript("Kestrel - Program Update").size(), 1u);
  EXPECT_TRUE(updates_.program_update_available());

  // The update run asked for by a check shows it after its window.
  Publish(7, 4, 5, 397);
  Check();
  EXPECT_EQ(update_requests_, 1);
  updates_.RunRequested(panel_);
  EXPECT_EQ(Transcript("\"dialog\":\"149\"").size(), 2u);
  EXPECT_EQ(host_.database_reloads, 1);
}

}  // namespace
}  // namespace kst::update
