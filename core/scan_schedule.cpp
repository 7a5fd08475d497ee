/*
 * Reads and writes the quick and full scan schedules of userinfo.ini by walking one table of key
 * names and member pointers. Because both directions use that table, reading and writing cover the
 * same five keys in the same order.
 */
#include "core/scan_schedule.h"

#include <array>
#include <string>
#include <utility>

#include "core/paths.h"
#include "platform/profile.h"

namespace kst::core {
namespace {

constexpr char kQuickSection[] = "QSCHEDULE";
constexpr char kFullSection[] = "SCHEDULE";

// The file's key names are swapped: "WEEKDAY" holds the hour, "WEEKHOUR" the
// day of the week.
std::array<std::pair<const char*, int32_t ScanSchedule::*>, 5> Keys() {
  return {{{"SCANTYPE", &ScanSchedule::scan_type},
           {"WEEKDAY", &ScanSchedule::week_hour},
           {"WEEKHOUR", &ScanSchedule::week_day},
           {"DAYHOUR", &ScanSchedule::day_hour},
           {"MONTHDAY", &ScanSchedule::month_day}}};
}

ScanSchedule Read(const std::string& ini, const char* section, int32_t default_type) {
  ScanSchedule schedule;
  schedule.scan_type = default_type;
  // Without a userinfo.ini path the schedule still carries its default type, so a quick scan still
  // runs at start-up.
  if (ini.empty()) return schedule;
  for (const auto& [key, field] : Keys()) {
    schedule.*field = static_cast<int32_t>(platform::GetProfileInt(
        ini, section, key, field == &ScanSchedule::scan_type ? default_type : 0));
  }
  return schedule;
}

bool Write(const std::string& ini, const char* section, const ScanSchedule& schedule) {
  bool written = true;
  for (const auto& [key, field] : Keys()) {
    // The write comes before "&& written", so a failed key does not skip the keys after it.
    written =
        platform::WriteProfileString(ini, section, key, std::to_string(schedule.*field)) && written;
  }
  return written;
}

}  // namespace

ScanSchedules ReadScanSchedules() {
  const std::string ini = UserInfoIniPath();
  return {Read(ini, kQuickSection, kAtStartup), Read(ini, kFullSection, kNoSchedule)};
}

bool WriteScanSchedules(const ScanSchedules& schedules) {
  const std::string ini = UserInfoIniPath();
  if (ini.empty()) return false;
  const bool quick = Write(ini, kQuickSection, schedules.quick);
  // The full schedule is written even when the quick one failed.
  return Write(ini, kFullSection, schedules.full) && quick;
}

}  // namespace kst::core
