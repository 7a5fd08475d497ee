// The two scan schedules of userinfo.ini: the Full System Scan's in section
// "SCHEDULE", the Quick System Scan's in "QSCHEDULE".
#pragma once

#include <cstdint>

namespace kst::core {

// Scan types of a schedule.
inline constexpr int32_t kNoSchedule = 0;
inline constexpr int32_t kMonthly = 1;
inline constexpr int32_t kWeekly = 2;
inline constexpr int32_t kDaily = 3;
inline constexpr int32_t kAtStartup = 4;

// The five integers of a scan schedule, by meaning (userinfo.ini keeps the
// hour of a weekly scan under WEEKDAY and its day under WEEKHOUR).
struct ScanSchedule {
  int32_t scan_type = 0;
  int32_t day_hour = 0;
  int32_t week_day = 0;  // 0 = Sunday
  int32_t week_hour = 0;
  int32_t month_day = 0;  // day of the month minus one
};

struct ScanSchedules {
  ScanSchedule quick;
  ScanSchedule full;
};

// Missing values read as 0, except the quick scan's type: a fresh
// installation scans quickly at start-up.
ScanSchedules ReadScanSchedules();
// Every value as a decimal integer; false when a write failed.
bool WriteScanSchedules(const ScanSchedules& schedules);

}  // namespace kst::core
