// The scan schedules: when timers 106 (quick) and 114 (full) start a scan,
// and the dialog "System Scan - Schedule" (1174) that sets both.
#pragma once

#include <ctime>
#include <optional>

#include "core/scan_schedule.h"
#include "ui/dialog.h"
#include "ui/event_loop.h"

namespace kst::scan {

enum class ScheduleAction {
  kWait,  // test again at the next tick
  kStop,  // the time has passed for this run: stop the timer without a scan
  kScan,  // stop the timer and scan
};

// What a tick does at local time `now` (a schedule of type 0 never comes here).
ScheduleAction DecideSchedule(const core::ScanSchedule& schedule, const std::tm& now);

using Schedules = core::ScanSchedules;

inline constexpr char kScheduleDialog[] = "1174";
inline constexpr int kQuickDefaultButton = 32795;  // selects "Startup"
inline constexpr int kFullDefaultButton = 32796;   // selects "No Schedule"

ui::DialogRequest DescribeScheduleDialog(const Schedules& schedules);
// The dialog's answer applied to `schedules`.
Schedules ScheduleAnswer(const ui::DialogRequest& request, const ui::DialogResult& result);

// Shows the dialog; the schedules chosen with OK, nothing on Cancel.
// "Set As Default" changes only the group's radio selection.
std::optional<Schedules> RunScheduleDialog(ui::WindowHandle owner, Schedules schedules);

}  // namespace kst::scan
