/*
 * Tests the usage counters and the report period kept in the settings store. Each case runs
 * against an installed-app fixture with a fake clock installed as the platform clock. Values come
 * in pairs: a period value, and a total named the same with a trailing 1. The report start times
 * follow the same pairing, so most checks read both halves after an add, reset, start or hook
 * collection. TearDown clears the clock before the base fixture tears down, the reverse of the
 * order in SetUp.
 */
#include "core/statistics.h"

#include <gtest/gtest.h>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/clock.h"
#include "tests/core/installed_app_fixture.h"

namespace kst::core {
namespace {

using platform::RegRoot;

class StatisticsTest : public testing::InstalledAppTest {
 protected:
  void SetUp() override {
    InstalledAppTest::SetUp();
    // The fake clock goes in after the base SetUp has finished. It is in place before any test
    // body reads the time.
    platform::SetClock(&clock_);
  }
  void TearDown() override {
    platform::SetClock(nullptr);
    InstalledAppTest::TearDown();
  }
  // Now() answers in seconds, while SetNowMs and AdvanceMs take milliseconds. That is why the
  // tests multiply by 1000 and advance by 86,400,000 to move one day.
  platform::FakeClock clock_;
};

TEST_F(StatisticsTest, AddRaisesPeriodAndTotalAndResetClearsOnlyThePeriod) {
  AddStatistic(setting::kHakPro, 1);
  AddStatistic(setting::kHakPro, 2);
  AddStatistic(setting::kNumIwdl, 1);
  // Two adds to kHakPro give 1 + 2 = 3, both in the period counter and in its total twin kHakPro1.
  EXPECT_EQ(ReadStatistic(setting::kHakPro), 3);
  EXPECT_EQ(ReadStatistic(setting::kHakPro1), 3);
  // Reset zeroes only the period counters. The totals kHakPro1 and kNumIwdl1 keep 3 and 1.
  ResetStatistics();
  EXPECT_EQ(ReadStatistic(setting::kHakPro), 0);
  EXPECT_EQ(ReadStatistic(setting::kNumIwdl), 0);
  EXPECT_EQ(ReadStatistic(setting::kHakPro1), 3);
  EXPECT_EQ(ReadStatistic(setting::kNumIwdl1), 1);
  EXPECT_EQ(ReadStatistic(setting::kTrCookies), 0);  // never set reads as 0
}

TEST_F(StatisticsTest, ReportIsDueAfterSevenWholeDaysOrAClockSetBackAWeek) {
  // With no kReportTime stored there is no period, so nothing can be due.
  EXPECT_FALSE(ReportDue());  // no period yet
  const int64_t start = clock_.Now();
  // The start is stored as a 32-bit value, so the seconds count has to fit in int32_t.
  SetIntSetting(kSettingsSection, setting::kReportTime, static_cast<int32_t>(start));
  struct Case {
    const char* name;
    int64_t offset_seconds;
    bool due;
  };
  // 6 days 23 hours is 601,200 s, which falls short of the 604,800 s in a week. The same distance
  // backwards also counts, so a clock set back a full week makes the report due.
  const Case cases[] = {
      {"same moment", 0, false},
      {"6 days 23 hours", 6 * 86'400 + 23 * 3600, false},
      {"exactly 7 days", 7 * 86'400, true},
      {"a month", 30 * 86'400, true},
      {"set back 6 days 23 hours", -(6 * 86'400 + 23 * 3600), false},
      {"set back 7 days", -7 * 86'400, true},
  };
  for (const Case& c : cases) {
    // Each case sets an absolute time measured from start, so no case builds on an earlier one.
    clock_.SetNowMs((start + c.offset_seconds) * 1000);
    EXPECT_EQ(ReportDue(), c.due) << c.name;
  }
}

TEST_F(StatisticsTest, StoredZeroStartCountsAsNoPeriod) {
  // A stored 0 is treated like no start at all. StartStatistics(true) then writes a fresh start
  // instead of keeping the 0.
  SetIntSetting(kSettingsSection, setting::kReportTime, 0);
  EXPECT_FALSE(ReportDue());
  // The returned start is the current time in seconds, and the total start kReportTime1 receives
  // the same value.
  EXPECT_EQ(StartStatistics(true), clock_.Now());
  int32_t total_start = 0;
  ASSERT_TRUE(GetIntSetting(kSettingsSection, setting::kReportTime1, &total_start));
  EXPECT_EQ(total_start, clock_.Now());
}

TEST_F(StatisticsTest, StartKeepsAnExistingPeriodOnlyWhenAskedForBoth) {
  const int64_t first = StartStatistics(true);
  clock_.AdvanceMs(86'400'000);
  // One day later, passing true keeps the period that began at first.
  EXPECT_EQ(StartStatistics(true), first);
  // Passing false starts a new period at first + 86,400 s, while kReportTime1 still holds first.
  const int64_t second = StartStatistics(false);
  EXPECT_EQ(second, first + 86'400);
  int32_t total_start = 0;
  ASSERT_TRUE(GetIntSetting(kSettingsSection, setting::kReportTime1, &total_start));
  EXPECT_EQ(total_start, first);
}

TEST_F(StatisticsTest, PeriodTextRunsFromTheStartToToday) {
  std::tm start{};
  start.tm_year = 2026 - 1900;
  start.tm_mon = 0;
  start.tm_mday = 5;
  start.tm_hour = 12;
  std::tm today = start;
  today.tm_mon = 1;
  today.tm_mday = 3;
  const int64_t start_time = platform::MakeLocalTime(start);
  SetIntSetting(kSettingsSection, setting::kReportTime, static_cast<int32_t>(start_time));
  SetIntSetting(kSettingsSection, setting::kReportTime1,
                static_cast<int32_t>(start_time - 10 * 86'400));
  clock_.SetNowMs(platform::MakeLocalTime(today) * 1000);
  // Dates print as day/month/year. The total starts ten days before the period's 5 January, which
  // lands on 26 December of the year before.
  EXPECT_EQ(StatisticsPeriodText(false), "05/01/2026 - 03/02/2026");
  EXPECT_EQ(StatisticsPeriodText(true), "26/12/2025 - 03/02/2026");
}

TEST_F(StatisticsTest, HookCountersAreResetAndCountAsOneEvent) {
  WriteRegDword(RegRoot::kCurrentUser, kSettingsKey, setting::kNumIeProtected, 5);
  WriteRegDword(RegRoot::kCurrentUser, kSettingsKey, setting::kNumPasswordProtected, 2);
  // Both registry counters are nonzero, yet kIeProtect grows by only 1 in both the period and the
  // total. Both registry values are set back to 0.
  CollectHookCounters();
  EXPECT_EQ(ReadStatistic(setting::kIeProtect), 1);
  EXPECT_EQ(ReadStatistic(setting::kIeProtect1), 1);
  for (const char* name : {setting::kNumIeProtected, setting::kNumPasswordProtected}) {
    // The value starts at 9, so reading 0 proves that ReadRegDword wrote it.
    uint32_t value = 9;
    ASSERT_TRUE(ReadRegDword(RegRoot::kCurrentUser, kSettingsKey, name, &value));
    EXPECT_EQ(value, 0u) << name;
  }
  // A second collection finds both registry counters at 0 and adds nothing.
  CollectHookCounters();
  EXPECT_EQ(ReadStatistic(setting::kIeProtect), 1);
}

}  // namespace
}  // namespace kst::core
