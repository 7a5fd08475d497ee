/*
 * Stores the date of the last update and the reminder flag as integer settings and decides when
 * the reminder is due. ReadUpdateDate reads 0 for any value not stored, and ReminderDue turns the
 * stored date plus an interval into a local time to compare with now.
 */
#include "update/schedule.h"

#include <ctime>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/clock.h"

namespace kst::update {
namespace {

int32_t ReadInt(const char* key) {
  int32_t value = 0;
  // A missing or unreadable value gives 0, which fails ReminderDue's range check, so the reminder
  // counts as due.
  return core::GetIntSetting(core::kSettingsSection, key, &value) ? value : 0;
}

}  // namespace

UpdateDate ReadUpdateDate() {
  UpdateDate date;
  date.year = ReadInt(core::setting::kUpdateYear);
  date.month = ReadInt(core::setting::kUpdateMonth);
  date.day = ReadInt(core::setting::kUpdateDay);
  date.shown = ReadInt(core::setting::kUpdateFlag);
  return date;
}

void StoreUpdateDate() {
  const std::tm today = platform::LocalTime(platform::CurrentClock().Now());
  // tm_year counts from 1900 and tm_mon from 0; adding back those offsets gives the calendar year
  // and a 1..12 month.
  core::SetIntSetting(core::kSettingsSection, core::setting::kUpdateYear, today.tm_year + 1900);
  core::SetIntSetting(core::kSettingsSection, core::setting::kUpdateMonth, today.tm_mon + 1);
  core::SetIntSetting(core::kSettingsSection, core::setting::kUpdateDay, today.tm_mday);
}

void StoreReminderShown() {
  core::SetIntSetting(core::kSettingsSection, core::setting::kUpdateFlag, 1);
}

bool ReminderDue(const UpdateDate& date, int64_t now) {
  // Only plain ranges are checked here; a day such as February 31 gets through.
  if (date.year < 1970 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > 31) {
    return true;
  }
  std::tm stored{};
  stored.tm_year = date.year - 1900;
  stored.tm_mon = date.month - 1;
  // The interval is added in calendar days, so a change to or from summer
  // time in between does not move the due hour.
  stored.tm_mday = date.day + (date.shown == 1 ? 14 : 3);
  // -1 lets the conversion decide itself whether summer time applies on that day.
  stored.tm_isdst = -1;
  // The comparison is strict, so the reminder is due only once that moment has passed; any shown
  // value other than 1 gets the 3-day interval.
  return platform::MakeLocalTime(stored) < now;
}

}  // namespace kst::update
