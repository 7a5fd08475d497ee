// Measuring what the next cleaning would find, per category, for the "New
// Items Found" report and the command line's preview.
#pragma once

#include <array>
#include <optional>

#include "clean/cleaning_set.h"
#include "clean/trace_files.h"
#include "ui/event_loop.h"
#include "ui/private_messages.h"

namespace kst::clean {

struct Analysis {
  // Per category index; empty where the location could not be named or
  // failed its safety test (the old section values then stay).
  std::array<std::optional<TraceAmount>, kCategoryCount> found;
  TraceAmount browser_total;
  TraceAmount windows_total;
};

// Measures all nine categories, whatever the selections say.
Analysis MeasureTraces();
// Writes the LN sections of what was measured, and LNTOTAL / LNTOTALDA.
void WriteAnalysis(const Analysis& analysis);

// The end of the analysis worker: hides the progress window and tells the
// main window (both by posting, when they still exist).
void NotifyAnalysisDone(ui::EventLoop& loop, ui::WindowHandle main_window,
                        ui::WindowHandle progress_window);

}  // namespace kst::clean
