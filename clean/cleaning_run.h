// One cleaning run: the job that StartCleaning hands to the cleaning worker,
// and the worker's order of work.
#pragma once

#include <cstdint>

#include "clean/cleaning_set.h"
#include "ui/event_loop.h"
#include "ui/private_messages.h"

namespace kst::clean {

// Posted by a worker to the progress window to hide it on the window's thread.
inline constexpr uint32_t kMsgHideProgress = ui::kWmUser + 0x101;

inline constexpr int32_t kReportNone = 0;
inline constexpr int32_t kReportBrowser = 1;
inline constexpr int32_t kReportWindows = 2;

struct CleaningJob {
  ui::WindowHandle progress_window = 0;
  int32_t skip_browser = 0;
  int32_t skip_windows = 0;
  const CleaningSet* selection = nullptr;  // the set itself, not a copy
  int32_t report_kind = kReportNone;
  ui::WindowHandle main_window = 0;
  ui::EventLoop* loop = nullptr;  // of the two windows; null: the loop in force
};

// The browser group, then the Windows group, each with its counter reset;
// steps that fail are skipped. Then NotifyCleaningDone.
void RunCleaning(const CleaningJob& job);
// Hides the progress window and tells the main window, both by posting,
// when the job says so.
void NotifyCleaningDone(const CleaningJob& job);

// Only the groups' cleaning, no windows: what RunCleaning does between its
// start and its messages.
void CleanGroups(const CleaningSet& selection, bool browser, bool windows);

}  // namespace kst::clean
