// Moments of local time for tests that set a fake clock to a calendar date.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/clock.h"

namespace kst::testing {

// Seconds since 1970 of the local time year-month-day hour:minute:second.
inline int64_t LocalMoment(int year, int month, int day, int hour, int minute, int second = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return platform::MakeLocalTime(tm);
}

}  // namespace kst::testing
