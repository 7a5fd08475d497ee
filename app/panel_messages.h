// Commands and timers of the main panel.
#pragma once

#include <cstdint>

#include "ui/event_loop.h"
#include "ui/private_messages.h"

namespace kst::app {

// The hot key that closes the panel.
inline constexpr uint32_t kWmHotKey = 0x0312;
inline constexpr uint32_t kHotKeyClose = 1001;  // Ctrl+Shift+F10

// Ctrl+C or the host asks the program to end (app/quit_request.h).
inline constexpr uint32_t kMsgQuitRequest = 0x4F0;

// Timers: id and period.
struct PanelTimer {
  uintptr_t id;
  uint32_t period_ms;
};
inline constexpr PanelTimer kTimerHandOff{100, 2'000};
inline constexpr PanelTimer kTimerAutoLogout{101, 5'000};
inline constexpr PanelTimer kTimerStartupWork{104, 8'000};
inline constexpr PanelTimer kTimerAnimation{105, 200};
inline constexpr PanelTimer kTimerQuickSchedule{106, 12'000};
inline constexpr PanelTimer kTimerHousekeeping{107, 2'000};
inline constexpr PanelTimer kTimerProcessCheck{108, 15 * 60'000};
inline constexpr PanelTimer kTimerUpdateCheck{109, 3 * 60'000};
inline constexpr PanelTimer kTimerFullSchedule{114, 20'000};
inline constexpr PanelTimer kTimerWebsite{115, 100};
inline constexpr PanelTimer kTimerWeeklyReport{119, 4 * 60'000};
inline constexpr PanelTimer kTimerHookCounters{120, 60'000};

// Commands of the main window and its pages.
namespace cmd {
inline constexpr uint32_t kCancel = 2;  // IDCANCEL: ends the panel
inline constexpr uint32_t kExit = 108;
inline constexpr uint32_t kUpdateNow = 1002;
inline constexpr uint32_t kHelp = 1004;
inline constexpr uint32_t kPageStatus = 1100;
inline constexpr uint32_t kPageScan = 1101;
inline constexpr uint32_t kPageClean = 1102;
inline constexpr uint32_t kPageTools = 1103;
inline constexpr uint32_t kPageSecureFolder = 32782;
inline constexpr uint32_t kPageInfo = 32795;
inline constexpr uint32_t kShowRequest = 32794;
inline constexpr uint32_t kHide = 32783;
inline constexpr uint32_t kHidePanel = 32796;
inline constexpr uint32_t kDisable = 32791;
inline constexpr uint32_t kEnable = 32787;
// Status page.
inline constexpr uint32_t kSetting1 = 32799;  // .. kSetting4 = 32802
inline constexpr uint32_t kSetting5 = 32826;
inline constexpr uint32_t kStatistics = 32827;
// Option switches: "on" buttons turn a feature off, "off" buttons turn it on.
inline constexpr uint32_t kOnActiveProtect = 32806, kOffActiveProtect = 32810;
inline constexpr uint32_t kOnPepg = 32807, kOffPepg = 32811;
inline constexpr uint32_t kOnScanSchedule = 32808, kOffScanSchedule = 32812;
inline constexpr uint32_t kOnStartupCleaning = 32809, kOffStartupCleaning = 32813;
inline constexpr uint32_t kOnIwdl = 32825, kOffIwdl = 32824;
// Scan page.
inline constexpr uint32_t kQuickScan = 32771, kFullScan = 32772;
inline constexpr uint32_t kScanReport = 32774, kScanReportDt = 32816;
// Computer Cleaning page.
inline constexpr uint32_t kCleanIe = 32780, kCleanData = 32781;
inline constexpr uint32_t kCleanReport = 32779, kCleanReportDa = 32815;
// Tools page.
inline constexpr uint32_t kToolsDelete = 32777, kToolsExe = 32776;
// Secure Folder page.
inline constexpr uint32_t kSecureFolderLogout = 32790, kSecureFolderOpen = 32814;
inline constexpr uint32_t kLogoutHideOn = 1030, kLogoutHideOff = 1031;
// Password, drive and auto-logout of the Secure Folder (the page's settings).
inline constexpr uint32_t kSecureFolderPassword = 32830, kSecureFolderMove = 32831;
inline constexpr uint32_t kAutoLogout = 32832;
// Information page.
inline constexpr uint32_t kTutorial = 32804, kInfoHelp = 32805, kAbout = 32817;
// Options page tabs (IDC_OPT_LAYER1 .. IDC_OPT_LAYER6).
inline constexpr uint32_t kOptionsLayer1 = 1410;
// Settings panel.
inline constexpr uint32_t kScanTask = 32773, kUpdate = 32798, kUpdateNowButton = 32821;
inline constexpr uint32_t kEnableButton = 32792;
}  // namespace cmd

}  // namespace kst::app
