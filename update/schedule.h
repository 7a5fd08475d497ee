// The reminder schedule: when the last update date lies far enough back, the
// automatic check shows the reminder run.
#pragma once

#include <cstdint>

namespace kst::update {

struct UpdateDate {
  int32_t year = 0;   // qsupty
  int32_t month = 0;  // qsuptm, 1..12
  int32_t day = 0;    // qsuptd
  int32_t shown = 0;  // qsupwwc: 0 before the first reminder run, then 1
};

// The stored date and flag (0 for what is not stored).
UpdateDate ReadUpdateDate();
// Stores today's local date as the update date.
void StoreUpdateDate();
// Marks that a reminder run has been shown.
void StoreReminderShown();

// True when 00:00 local time of the stored date plus 3 days (14 once a
// reminder was shown) lies before `now` (seconds since 1970). A date that is
// not stored, or is no calendar date, counts as long past.
bool ReminderDue(const UpdateDate& date, int64_t now);

}  // namespace kst::update
