/*
 * Keeps protection counters in the settings store. Each AddStatistic raises a period counter and
 * its total twin, the name with "1" appended, and ResetStatistics clears only the period counters.
 * StartStatistics and ReportDue share the stored period start, reporttime, which counts as unset
 * while it holds 0, so ReportDue stays false until a period has been started. CollectHookCounters
 * drains the per-user registry flags the hook library sets and turns one of them into a statistic.
 */
#include "core/statistics.h"

#include <cstdio>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/clock.h"
#include "platform/registry.h"

namespace kst::core {
namespace {

constexpr int64_t kSecondsPerDay = 86'400;

std::string TotalName(std::string_view name) { return std::string(name) + "1"; }

// The period start; a stored 0 is the default and counts as no period, like
// a missing value.
bool PeriodStart(int32_t* start) {
  return GetIntSetting(kSettingsSection, setting::kReportTime, start) && *start != 0;
}

// An unset key reads as the preset 0, so the first Raise stores just the amount: Raise("hakpro",
// 3) on a missing key stores 3.
void Raise(std::string_view key, int32_t amount) {
  int32_t value = 0;
  GetIntSetting(kSettingsSection, key, &value);
  SetIntSetting(kSettingsSection, key, value + amount);
}

// Clears a hook counter when it holds events; true when it did.
bool TakeHookCounter(const char* name) {
  uint32_t value = 0;
  // A failed read and a 0 both mean no event since the last tick, so nothing is written.
  if (!ReadRegDword(platform::RegRoot::kCurrentUser, kSettingsKey, name, &value) || value == 0)
    return false;
  WriteRegDword(platform::RegRoot::kCurrentUser, kSettingsKey, name, 0);
  return true;
}

}  // namespace

void AddStatistic(std::string_view name, int32_t amount) {
  Raise(name, amount);
  Raise(TotalName(name), amount);
}

void ResetStatistics() {
  for (const char* name : kStatisticNames) SetIntSetting(kSettingsSection, name, 0);
}

int32_t ReadStatistic(std::string_view name) {
  int32_t value = 0;
  GetIntSetting(kSettingsSection, name, &value);
  return value;
}

std::string StatisticsPeriodText(bool total) {
  int32_t start = 0;
  GetIntSetting(kSettingsSection, total ? setting::kReportTime1 : setting::kReportTime, &start);
  const std::tm from = platform::LocalTime(start);
  const std::tm to = platform::LocalTime(platform::CurrentClock().Now());
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%d - %02d/%02d/%d", from.tm_mday, from.tm_mon + 1,
                from.tm_year + 1900, to.tm_mday, to.tm_mon + 1, to.tm_year + 1900);
  return text;
}

int64_t StartStatistics(bool both) {
  int32_t start = 0;
  if (both && PeriodStart(&start)) return start;
  // The stored dates are 32-bit, like the time_t the settings were made with.
  const int32_t now = static_cast<int32_t>(platform::CurrentClock().Now());
  SetIntSetting(kSettingsSection, setting::kReportTime, now);
  if (both) SetIntSetting(kSettingsSection, setting::kReportTime1, now);
  return now;
}

bool ReportDue() {
  int32_t start = 0;
  if (!PeriodStart(&start)) return false;
  const int64_t days = (platform::CurrentClock().Now() - start) / kSecondsPerDay;
  // A start 8 days ago gives 691200 / 86400 = 8, which is due. Division truncates toward zero, so
  // a start 6.9 days ahead gives -6 (not due) and only 7 or more days ahead gives -7.
  return days >= 7 || days < -6;
}

void CollectHookCounters() {
  TakeHookCounter(setting::kNumPasswordProtected);
  if (TakeHookCounter(setting::kNumIeProtected)) AddStatistic(setting::kIeProtect, 1);
}

}  // namespace kst::core
