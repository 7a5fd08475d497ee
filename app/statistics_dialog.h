// The statistics report (dialog template 157): the seven counters of the
// current period, or the totals, with the period they cover.
#pragma once

#include "ui/dialog.h"
#include "ui/event_loop.h"

namespace kst::app {

inline constexpr char kStatisticsDialog[] = "157";

// The dialog as it is shown: a label and a "%d" value per counter, then the
// period text.
ui::DialogRequest StatisticsReportRequest(bool totals);

// Shows it modally through the view in force.
void ShowStatisticsReport(ui::WindowHandle owner, bool totals);

}  // namespace kst::app
