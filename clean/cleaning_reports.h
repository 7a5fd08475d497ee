// The two report windows of Computer Cleaning: "Last Items Cleaned" (what
// the last cleaning removed) and "New Items Found" (what an analysis found),
// which lead into each other.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialog.h"
#include "ui/event_loop.h"

namespace kst::clean {

// Report modes.
inline constexpr int kReportModeWindows = 0;
inline constexpr int kReportModeBrowser = 1;

inline constexpr int kReportListId = 1001;

// Decimal text with "," between groups of three digits from the right.
std::string FormatThousands(int64_t n);

// The windows as the view gets them, filled from userinfo.ini.
ui::DialogRequest LastItemsCleanedRequest(int mode);
ui::DialogRequest NewItemsFoundRequest(int mode);

// Shows Last Items Cleaned modal; true when it was left with "&New Items Found".
bool ShowLastItemsCleaned(ui::WindowHandle owner, int mode);
// Shows New Items Found modal; true when it was left with "&Last Items Cleaned".
bool ShowNewItemsFound(ui::WindowHandle owner, int mode);

}  // namespace kst::clean
