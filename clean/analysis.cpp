/*
 * Measures the traces of every cleaning category, sums the browser and Windows groups, writes the
 * counters, and posts the end of the analysis. MeasureTraces fills an Analysis whose empty slots
 * mark categories that were not measured. WriteAnalysis writes only the filled slots plus both
 * totals, so it must run after MeasureTraces, as the analysis worker does.
 */
#include "clean/analysis.h"

#include "clean/browser_traces.h"
#include "clean/cleaning_run.h"
#include "clean/windows_traces.h"
#include "platform/shell_folders.h"

namespace kst::clean {
namespace {

// Empty when TraceFolder names no folder, so that category is skipped when writing.
std::optional<TraceAmount> FolderTraces(int csidl) {
  std::string folder;
  if (!TraceFolder(csidl, &folder)) return std::nullopt;
  return CountTraceFiles(folder);
}

}  // namespace

Analysis MeasureTraces() {
  Analysis a;
  a.found[kCookies] = FolderTraces(platform::kCsidlCookies);
  a.found[kBrowserTemp] = CountCacheEntries();
  // AutoComplete and search records report 1 or 0 as their item count, with no bytes.
  a.found[kAutoComplete] = TraceAmount{HasAutoCompleteData(), 0};
  a.found[kHistory] = FolderTraces(platform::kCsidlHistory);
  a.found[kAddressBar] = TraceAmount{CountTypedUrls(), 0};
  a.found[kSearchRecords] = TraceAmount{HasSearchHistory(), 0};
  // Both bin folders: the NT family keeps its bins below "recycler".
  TraceAmount bins;
  for (const std::string& root : FixedDriveRoots()) {
    for (const char* name : {"recycled\\", "recycler\\"}) {
      // Each root is tried with both names; a bin is counted only when ReachedWithoutLink accepts
      // its path.
      if (ReachedWithoutLink(root + name)) bins.Add(CountTraceFiles(root + name));
    }
  }
  a.found[kRecycleBin] = bins;
  a.found[kDocuments] = FolderTraces(platform::kCsidlRecent);
  std::string temp, tmp;
  if (SystemTempFolder(&temp, &tmp)) a.found[kSystemTemp] = CountTraceFiles(temp);
  // The totals add only the measured categories of each group.
  for (int c : kBrowserOrder) {
    if (a.found[c]) a.browser_total.Add(*a.found[c]);
  }
  for (int c : kWindowsOrder) {
    if (a.found[c]) a.windows_total.Add(*a.found[c]);
  }
  return a;
}

void WriteAnalysis(const Analysis& analysis) {
  for (int c = 0; c < kCategoryCount; ++c) {
    if (analysis.found[c]) {
      WriteCounters(kCategories[c].analysis_section, analysis.found[c]->items,
                    analysis.found[c]->bytes);
    }
  }
  WriteCounters("LNTOTAL", analysis.browser_total.items, analysis.browser_total.bytes);
  WriteCounters("LNTOTALDA", analysis.windows_total.items, analysis.windows_total.bytes);
}

void NotifyAnalysisDone(ui::EventLoop& loop, ui::WindowHandle main_window,
                        ui::WindowHandle progress_window) {
  if (progress_window && loop.IsWindow(progress_window))
    loop.PostMessage(progress_window, kMsgHideProgress, 0, 0);
  if (main_window && loop.IsWindow(main_window))
    loop.PostMessage(main_window, ui::kMsgAnalysisDone, 0, 0);
}

}  // namespace kst::clean
