/*
 * Builds the statistics report as a dialog request and shows it. There is one text line per
 * counter in kLabels, followed by the period text and a single OK button. That button is both the
 * default and the cancel button, so Enter and Escape both close the report. ShowStatisticsReport
 * just passes the built request to ui::ShowDialog.
 */
#include "app/statistics_dialog.h"

#include <string>

#include "core/statistics.h"
#include "core/string_table.h"
#include "ui/view.h"

namespace kst::app {
namespace {

// Pairs a counter name, used as the statistics key, with the label shown before its value.
struct CounterLabel {
  const char* name;
  const char* label;
};

// Report order of the dialog.
constexpr CounterLabel kLabels[] = {
    {"numiwdl", "Insecure Websites Detected by IWDL:"},
    {"actprotect", "Auto Protections by Active Protect:"},
    {"pwdprotect", "Application Passwords Protected by PEPG:"},
    {"hakpro", "Hidden Dangers Cleaned by Auto Scan:"},
    {"ieprotect", "I.E. Data & Password Entries Protected:"},
    {"trcookies", "Trackware Removed by Auto Scan:"},
    {"autocleanp", "Auto-Cleaning Processes Executed:"},
};

}  // namespace

ui::DialogRequest StatisticsReportRequest(bool totals) {
  ui::DialogRequest request;
  request.dialog = kStatisticsDialog;
  request.caption = core::LoadString(core::kIdsProductName);
  for (const CounterLabel& counter : kLabels) {
    // Totals read the counter whose name ends in 1, so "numiwdl" becomes "numiwdl1".
    const std::string name = totals ? std::string(counter.name) + "1" : counter.name;
    request.Text(std::string(counter.label) + " " + std::to_string(core::ReadStatistic(name)));
  }
  request.Text(core::StatisticsPeriodText(totals));
  request.Button(ui::IDOK, "OK");
  request.default_button = ui::IDOK;
  request.cancel_button = ui::IDOK;
  return request;
}

void ShowStatisticsReport(ui::WindowHandle owner, bool totals) {
  ui::ShowDialog(owner, StatisticsReportRequest(totals));
}

}  // namespace kst::app
