// When the schedules start scans: timers 106 and 114 of the panel with the
// program's own feature set, on the virtual-time loop with a fake local time.
#include <gtest/gtest.h>

#include <memory>

#include "app/features_kstapp.h"
#include "app/switchboard.h"
#include "core/scan_schedule.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "scan/result_file.h"
#include "tests/app/kstapp_fixture.h"
#include "tests/support/local_time.h"

namespace kst::app {
namespace {

// Local time year-month-day hour:minute:second, in milliseconds.
int64_t LocalMs(int year, int month, int day, int hour, int minute, int second) {
  // LocalMoment's result is multiplied by 1000, so it counts whole seconds for that wall-clock
  // time under the fake local zone, while clock_.SetNowMs wants milliseconds.
  return kst::testing::LocalMoment(year, month, day, hour, minute, second) * 1000;
}

// One hour argument fills both day_hour and week_hour, so a case passes the same number whether
// the schedule is daily or weekly. week_day and month_day pass through unchanged and default to 0.
core::ScanSchedule Schedule(int32_t type, int32_t hour = 0, int32_t week_day = 0,
                            int32_t month_day = 0) {
  core::ScanSchedule schedule;
  schedule.scan_type = type;
  schedule.day_hour = hour;
  schedule.week_hour = hour;
  schedule.week_day = week_day;
  schedule.month_day = month_day;
  return schedule;
}

class ScanScheduleTest : public kst::testing::KstAppTest {
 protected:
  void SetUp() override {
    KstAppTest::SetUp();
    // KstAppFeatures is built on app_ only after the base fixture's SetUp has run.
    features_ = std::make_unique<KstAppFeatures>(app_);
  }
  void TearDown() override {
    // The switchboard is released before features_ because OpenPanelAt hands it *features_.
    switchboard_.reset();
    features_.reset();
    KstAppTest::TearDown();
  }
  void OpenPanelAt(int64_t local_ms) {
    // The clock is set before the switchboard is built and opened, so the first schedule check
    // already sees this local time. RunUntilIdle then drains the work that Open queued before the
    // test starts advancing virtual time.
    clock_.SetNowMs(local_ms);
    switchboard_ = std::make_unique<Switchboard>(app_, *features_, tray_, panel_);
    switchboard_->Open();
    loop_->RunUntilIdle();
  }
  // Windows of full scans (progress) and quick scans (start-up dialog) so far.
  int Opened(const char* dialog) const {
    int count = 0;
    // Each transcript line that opens the named dialog carries this JSON fragment, so a dialog
    // opened twice counts 2 and one never opened counts 0.
    const std::string wanted = std::string("\"open\",\"dialog\":\"") + dialog + "\"";
    for (const std::string& line : Transcript()) count += line.find(wanted) != std::string::npos;
    return count;
  }
  std::unique_ptr<KstAppFeatures> features_;
};

TEST_F(ScanScheduleTest, FullScheduleFiresOnlyInItsHourAndOnlyOncePerRun) {
  // Worked cases: daily at 9 started at 10:15 runs until 11:15 and never enters the 9:00 hour, so
  // 0 scans. Started at 8:59, the one-hour run crosses 9:00 and scans exactly once. The cases name
  // month_day 30 as the 31st. April has no 31st, so the 180 s run from 23:59 on April 30 to 0:02
  // on May 1 opens nothing.
  const struct {
    const char* what;
    core::ScanSchedule full;
    int64_t start;
    int64_t run_ms;
    int scans;
  } cases[] = {
      {"daily 9:00, started 10:15", Schedule(core::kDaily, 9), LocalMs(2024, 3, 5, 10, 15, 0),
       3'600'000, 0},
      {"daily 9:00, started a minute before", Schedule(core::kDaily, 9),
       LocalMs(2024, 3, 5, 8, 59, 0), 3'600'000, 1},
      // 2024-03-05 is a Tuesday; the weekly scan is on Wednesday at 0:00.
      {"weekly, started the day before", Schedule(core::kWeekly, 0, 3),
       LocalMs(2024, 3, 5, 23, 59, 30), 120'000, 1},
      {"weekly, on another day", Schedule(core::kWeekly, 0, 4), LocalMs(2024, 3, 5, 23, 59, 30),
       120'000, 0},
      {"monthly on the 31st, late on the 31st", Schedule(core::kMonthly, 0, 0, 30),
       LocalMs(2024, 1, 31, 22, 0, 0), 120'000, 1},
      {"monthly on the 31st, across the end of April", Schedule(core::kMonthly, 0, 0, 30),
       LocalMs(2024, 4, 30, 23, 59, 0), 180'000, 0},
  };
  // Each case starts from an empty script with the quick schedule off, so only the full schedule
  // can open dialog 1175. The switchboard is reset at the end of the loop, so the next case opens
  // a new panel at its own start time.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseScript("");
    app_.scheduled_scan = true;
    app_.quick_schedule = Schedule(core::kNoSchedule);
    app_.full_schedule = c.full;
    OpenPanelAt(c.start);
    loop_->RunFor(c.run_ms);
    EXPECT_EQ(Opened("1175"), c.scans);
    switchboard_.reset();
  }
}

TEST_F(ScanScheduleTest, AFreshInstallationScansQuicklyAtStartupAndFullyNever) {
  // Nothing has been stored yet, so ReadScanSchedules returns the defaults, which are the values
  // this test is about.
  const core::ScanSchedules fresh = core::ReadScanSchedules();
  app_.quick_schedule = fresh.quick;
  app_.full_schedule = fresh.full;
  app_.scheduled_scan = true;
  EXPECT_EQ(fresh.quick.scan_type, core::kAtStartup);
  EXPECT_EQ(fresh.full.scan_type, core::kNoSchedule);
  OpenPanelAt(LocalMs(2024, 3, 5, 10, 0, 0));
  // The check after the run expects PathKind to be 0 once the result file exists, so here the
  // quick scan's file must not exist yet.
  EXPECT_FALSE(core::PathKind(scan::ResultFilePath(scan::kQuickScan)) == 0);
  // The silent quick scan: no dialog, its result file after the first tick.
  loop_->RunFor(13'000);
  EXPECT_EQ(core::PathKind(scan::ResultFilePath(scan::kQuickScan)), 0);
  EXPECT_EQ(Opened("1184"), 0);
  EXPECT_EQ(Opened("1175"), 0);
}

TEST_F(ScanScheduleTest, WithScheduledScanningOffNothingFiresEvenWhenItIsSwitchedOnLater) {
  app_.scheduled_scan = false;
  // Both schedules name the 10:00 hour, and the panel opens one minute before it. Scheduled
  // scanning is switched on after 30 s, which is still before 10:00, so only the switch decides
  // why the following hour opens nothing.
  app_.quick_schedule = Schedule(core::kDaily, 10);
  app_.full_schedule = Schedule(core::kDaily, 10);
  OpenPanelAt(LocalMs(2024, 3, 5, 9, 59, 0));
  loop_->RunFor(30'000);
  app_.scheduled_scan = true;
  loop_->RunFor(3'600'000);
  EXPECT_EQ(Opened("1184"), 0);
  EXPECT_EQ(Opened("1175"), 0);
}

TEST_F(ScanScheduleTest, TheDialogStoresBothSchedules) {
  // The script answers dialog 1174 with IDOK and presets its radios and list choices. The stored
  // quick record also carries week_day 1 and week_hour 2 from its other lists, even though its
  // type is daily.
  UseScript("dialog:1174 => IDOK radio=3 radio=6 choice=0 choice=1 choice=2 choice=9\n");
  app_.quick_schedule = Schedule(core::kAtStartup);
  OpenPanelAt(LocalMs(2024, 3, 5, 10, 0, 0));
  features_->OpenScanSchedule(switchboard_->window());
  // Quick: daily at 9:00 (its fourth list); full: monthly on the 1st.
  EXPECT_EQ(app_.quick_schedule.scan_type, core::kDaily);
  EXPECT_EQ(app_.quick_schedule.day_hour, 9);
  EXPECT_EQ(app_.quick_schedule.week_day, 1);
  EXPECT_EQ(app_.full_schedule.scan_type, core::kMonthly);
  // Reading the store back checks that the dialog wrote to the settings as well as to app_.
  const core::ScanSchedules stored = core::ReadScanSchedules();
  EXPECT_EQ(stored.quick.scan_type, core::kDaily);
  EXPECT_EQ(stored.quick.day_hour, 9);
  EXPECT_EQ(stored.quick.week_day, 1);
  EXPECT_EQ(stored.quick.week_hour, 2);
  EXPECT_EQ(stored.full.scan_type, core::kMonthly);

  // "Set As Default" chooses only the group's radio; Cancel keeps everything.
  UseScript("dialog:1174 => 32796\ndialog:1174 => IDCANCEL\n");
  features_->OpenScanSchedule(switchboard_->window());
  // Both scripted answers are consumed by one opening of the dialog, and the monthly full schedule
  // that was stored earlier survives them.
  EXPECT_EQ(app_.full_schedule.scan_type, core::kMonthly);
}

}  // namespace
}  // namespace kst::app
