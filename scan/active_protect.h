// Active Protect in the main program: the silent check of the running
// processes every 15 minutes, and the tracking cookies at every start with
// the user's remembered choice.
#pragma once

#include <cstdint>
#include <string_view>

#include "scan/scan_context.h"
#include "scan/scan_hit.h"
#include "ui/dialog.h"
#include "ui/event_loop.h"

namespace kst::scan {

// Timer 108's period.
inline constexpr uint32_t kProcessCheckPeriodMs = 900'000;

// The hits whose object and kind no line of `result_file_text` starts with
// (ScanResult.txt: what was reported before).
HitList NewFindings(const HitList& hits, std::string_view result_file_text);

// Walks the processes without a window; new findings are appended to the
// quick scan's result file and shown in the result window (mode 3).
// Returns the hits shown.
HitList ActiveProtectCheck(ScanContext& context, ui::WindowHandle owner);

// The remembered choice for tracking cookies found at start-up.
enum CookieChoice : int32_t { kAskAboutCookies = 0, kDeleteCookies = 1, kLeaveCookies = 2 };
// A choice other than "ask" holds for 14 days from the day it was asked.
inline constexpr int64_t kCookieChoiceLifetimeSeconds = 1'209'600;

// The stored choice at time `now`; an expired one, or one without a complete
// date, is reset to "ask" and stored so.
int32_t RememberedCookieChoice(int64_t now);
void StoreCookieChoice(int32_t choice);
// Stores the local date of `now` as the day the user was asked.
void StoreCookieQuestionDate(int64_t now);

inline constexpr char kTrackingCookieDialog[] = "1188";
inline constexpr int kCookieListId = 1000;
// What the window's close box answers (IDCLOSE).
inline constexpr int kCookieWindowClosed = 8;

// The window with the cookies found now, or its summary row when none is.
ui::DialogRequest DescribeTrackingCookieWindow(const HitList& cookies);

// Shows the window: "Auto &Delete" deletes the cookies and remembers to
// delete, "Auto &Skip" remembers to leave them, the close box to ask again.
void RunTrackingCookieWindow(ThreatDatabase& database);

// The start-up step: cookies found are deleted, left, or asked about as the
// remembered choice says.
void HandleTrackingCookiesAtStartup(ThreatDatabase& database);

}  // namespace kst::scan
