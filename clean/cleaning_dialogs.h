// The dialogs that choose what Computer Cleaning cleans: "Clean Internet
// Explorer" and "Clean Windows System" (the manual selection, then a
// cleaning) and "Computer Cleaning - Settings" (the start-up selection).
#pragma once

#include "clean/cleaning_set.h"
#include "ui/dialog.h"
#include "ui/event_loop.h"

namespace kst::clean {

inline constexpr int kIdStart = 1007;
inline constexpr int kIdBrowserDefault = 1124;
inline constexpr int kIdWindowsDefault = 1228;

// Shows "Clean Internet Explorer" (browser) or "Clean Windows System" until
// it is left. "Start" stores the boxes into the manual set, saves all 18
// keys and returns IDOK; "Set As Default" clears the boxes on screen only.
int RunCleanDialog(ui::WindowHandle owner, bool browser, CleaningSets* sets);
// Shows "Computer Cleaning - Settings"; "OK" stores the start-up set and saves.
int RunCleaningSettingsDialog(ui::WindowHandle owner, CleaningSets* sets);

}  // namespace kst::clean
