/*
 * Decides when a scheduled scan runs, and builds the schedule dialog with a quick group and a full
 * group of the same layout. DescribeScheduleDialog lays out each group's radios and four drop-down
 * lists from the current schedules. ScheduleAnswer reads them back by radio group and by list
 * position. RunScheduleDialog reopens the dialog after each "Set As Default" with the answer so
 * far. DecideSchedule is the test that each timer tick applies to one schedule.
 */
#include "scan/schedule.h"

#include <cstdio>
#include <string>
#include <vector>

#include "ui/view.h"

namespace kst::scan {
namespace {

// Ids of one group's controls.
struct GroupIds {
  const char* title;
  int first_radio;
  int month_day;
  int weekday;
  int weekly_hour;
  int daily_hour;
  int default_button;
  int32_t default_type;
};
constexpr GroupIds kQuickIds = {
    "Quick System Scan", 1014, 1223, 1224, 1020, 1018, kQuickDefaultButton, core::kAtStartup};
constexpr GroupIds kFullIds = {"Full System Scan", 1010, 1222, 1221, 1013, 1012, kFullDefaultButton,
                               core::kNoSchedule};
constexpr int kQuickGroup = 0;
constexpr int kFullGroup = 1;
// Drop-down lists per group, in dialog order.
constexpr size_t kListsPerGroup = 4;

// Formats every value from first to last inclusive: Numbered(1, 31, "%02d") gives "01" to "31",
// and "%2d:00" gives " 0:00" to "23:00".
std::vector<std::string> Numbered(int first, int last, const char* format) {
  std::vector<std::string> items;
  for (int i = first; i <= last; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, format, i);
    items.push_back(text);
  }
  return items;
}

void AddGroup(ui::DialogRequest& request, const GroupIds& ids, int group,
              const core::ScanSchedule& schedule) {
  const std::vector<std::string> hours = Numbered(0, 23, "%2d:00");
  // Only the first radio carries an id, and the group number ties the rest to it. The chosen
  // radio's position is stored as scan_type unchanged, so the radios must stay in the order of the
  // schedule type numbers. Each list's chosen index is likewise the stored value.
  request.Text(ids.title)
      .Radio(ids.first_radio, "No Schedule", schedule.scan_type == core::kNoSchedule, group)
      .Radio(0, "Monthly: Scan on Day ", schedule.scan_type == core::kMonthly, group)
      .Choice(ids.month_day, Numbered(1, 31, "%02d"), schedule.month_day)
      .Text("of the Month.")
      .Radio(0, "Weekly: Scan at", schedule.scan_type == core::kWeekly, group)
      .Choice(ids.weekday,
              {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
              schedule.week_day)
      .Choice(ids.weekly_hour, hours, schedule.week_hour)
      .Radio(0, "Daily: Scan at", schedule.scan_type == core::kDaily, group)
      .Choice(ids.daily_hour, hours, schedule.day_hour)
      .Radio(0, "Startup: Scan at Windows Startup", schedule.scan_type == core::kAtStartup, group)
      .Button(ids.default_button, "Set As Default");
}

core::ScanSchedule GroupAnswer(const ui::DialogRequest& request, const ui::DialogResult& result,
                               int group, size_t first_list, core::ScanSchedule schedule) {
  const int type = result.ChosenRadio(request, group);
  if (type >= 0) schedule.scan_type = type;
  // A negative choice means nothing was chosen, and it leaves the field as it was passed in.
  auto item = [&](size_t index, int32_t* field) {
    const int chosen = result.ChosenItem(request, first_list + index);
    if (chosen >= 0) *field = chosen;
  };
  item(0, &schedule.month_day);
  item(1, &schedule.week_day);
  item(2, &schedule.week_hour);
  item(3, &schedule.day_hour);
  return schedule;
}

}  // namespace

ScheduleAction DecideSchedule(const core::ScanSchedule& schedule, const std::tm& now) {
  switch (schedule.scan_type) {
    case core::kMonthly:
      // month_day is the list index, so index 0 ("01") scans on the 1st; the scan may start at any
      // hour of that day.
      return now.tm_mday == schedule.month_day + 1 ? ScheduleAction::kScan : ScheduleAction::kWait;
    case core::kWeekly:
      if (now.tm_wday != schedule.week_day) return ScheduleAction::kWait;
      if (now.tm_hour == schedule.week_hour) return ScheduleAction::kScan;
      // With week_hour 9, a tick at 10:00 on that day stops the timer, so a missed hour does not
      // wait for a later one; on any other day the timer keeps waiting.
      return now.tm_hour > schedule.week_hour ? ScheduleAction::kStop : ScheduleAction::kWait;
    case core::kDaily:
      if (now.tm_hour == schedule.day_hour) return ScheduleAction::kScan;
      return now.tm_hour > schedule.day_hour ? ScheduleAction::kStop : ScheduleAction::kWait;
    case core::kAtStartup:
      return ScheduleAction::kScan;
    default:
      return ScheduleAction::kWait;
  }
}

ui::DialogRequest DescribeScheduleDialog(const Schedules& schedules) {
  ui::DialogRequest request;
  request.dialog = kScheduleDialog;
  request.caption = "System Scan - Schedule";
  request.background = "bkimage\\tlb_03.bmp";
  AddGroup(request, kQuickIds, kQuickGroup, schedules.quick);
  AddGroup(request, kFullIds, kFullGroup, schedules.full);
  request.Button(ui::IDOK, "&OK").Button(ui::IDCANCEL, "&Cancel");
  return request;
}

Schedules ScheduleAnswer(const ui::DialogRequest& request, const ui::DialogResult& result) {
  Schedules answer;
  // Both groups start from a default schedule, so a field that the answer leaves unset takes its
  // default rather than the old value. The full group's lists follow the quick group's four.
  answer.quick = GroupAnswer(request, result, kQuickGroup, 0, {});
  answer.full = GroupAnswer(request, result, kFullGroup, kListsPerGroup, {});
  return answer;
}

std::optional<Schedules> RunScheduleDialog(ui::WindowHandle owner, Schedules schedules) {
  while (true) {
    const ui::DialogRequest request = DescribeScheduleDialog(schedules);
    const ui::DialogResult result = ui::ShowDialog(owner, request);
    // Cancel, or a dialog that gave no answer, drops every change.
    if (result.button == ui::IDCANCEL || result.unanswered) return std::nullopt;
    // What the user set so far stays while the dialog is open.
    schedules = ScheduleAnswer(request, result);
    if (result.button == ui::IDOK) return schedules;
    // A "Set As Default" button ends this round only; the loop reopens the dialog with the group's
    // radio moved and its lists as the user left them.
    if (result.button == kQuickIds.default_button)
      schedules.quick.scan_type = kQuickIds.default_type;
    if (result.button == kFullIds.default_button) schedules.full.scan_type = kFullIds.default_type;
  }
}

}  // namespace kst::scan
