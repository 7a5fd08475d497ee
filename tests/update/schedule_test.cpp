/*
 * Checks ReminderDue against a stored update date and a fixed local day at each case's hour. The
 * reminder is due three days after a plain stored date, or fourteen days after one whose last
 * field is set. It is due when nothing or an impossible date is stored, and not due when the
 * stored date lies in the future.
 */
#include "update/schedule.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/clock.h"
#include "tests/support/local_time.h"

namespace kst::update {
namespace {

using kst::testing::LocalMoment;

TEST(ReminderDueTest, ThreeDaysBeforeTheFirstReminderFourteenAfter) {
  struct Case {
    const char* name;
    UpdateDate stored;
    int hour;
    bool due;
  };
  // "Today" is 2024-03-12 at the case's hour.
  const Case cases[] = {
      {"3 days back, just after midnight", {2024, 3, 9, 0}, 0, true},
      {"3 days back, late evening", {2024, 3, 9, 0}, 23, true},
      {"2 days back, late evening", {2024, 3, 10, 0}, 23, false},
      {"across a month end", {2024, 2, 28, 0}, 1, true},
      {"14 days back after a reminder", {2024, 2, 27, 1}, 0, true},
      {"13 days back after a reminder", {2024, 2, 28, 1}, 23, false},
      {"3 days back after a reminder", {2024, 3, 9, 1}, 23, false},
      {"never stored", {0, 0, 0, 0}, 12, true},
      {"not a date", {2024, 13, 40, 0}, 12, true},
      {"stored in the future", {2024, 3, 20, 0}, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Minute 1 puts hour 0 just after midnight and hour 23 late in the day, so the day count is
    // tested at both ends of a day.
    EXPECT_EQ(ReminderDue(c.stored, LocalMoment(2024, 3, 12, c.hour, 1)), c.due);
  }
}

}  // namespace
}  // namespace kst::update
