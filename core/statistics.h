// Protection statistics: seven counters kept for the current period and in
// total, the period dates, and collection of the hook library's counters.
//
// Every function reads and writes the settings store directly (no cache), so
// counters that several code paths raise stay consistent; each is a
// read-modify-write of its own and not atomic against another writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kst::core {

// The period counters in report order; each has a total twin with "1" appended.
inline constexpr const char* kStatisticNames[] = {
    "numiwdl", "actprotect", "pwdprotect", "hakpro", "ieprotect", "trcookies", "autocleanp",
};

// Adds `amount` to counter `name` and to its total twin.
void AddStatistic(std::string_view name, int32_t amount);
// Sets the seven period counters to 0; the totals stay.
void ResetStatistics();
// The counter's value, 0 when not set.
int32_t ReadStatistic(std::string_view name);

// "dd/mm/yyyy - dd/mm/yyyy" from the period start (reporttime1 when `total`,
// else reporttime) to today, in local time.
std::string StatisticsPeriodText(bool total);

// With `both` and reporttime already set: returns it unchanged. Otherwise sets
// reporttime to now (and reporttime1 too when `both`) and returns now.
int64_t StartStatistics(bool both);

// True when reporttime is set and the whole days from it to now are 7 or more,
// or fewer than -6 (the clock was set back by a week or more).
bool ReportDue();

// One collection tick: numpwdp is reset when set; numiep is reset when set
// and then counts as one event for "ieprotect", however many it held.
void CollectHookCounters();

}  // namespace kst::core
