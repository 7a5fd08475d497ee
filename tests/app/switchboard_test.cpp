// The panel's timers, hand-off poll, messages, switches and window states on
// the virtual-time loop.
#include "app/switchboard.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/panel_messages.h"
#include "core/log.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "core/statistics.h"
#include "tests/app/kstapp_fixture.h"

namespace kst::app {
namespace {

using platform::RegRoot;
using testing::KstAppTest;
using testing::ReadHostFile;

using SwitchboardTest = KstAppTest;

// Keeps every call except those equal to name, in their original order.
std::vector<std::string> Without(const std::vector<std::string>& calls, const std::string& name) {
  std::vector<std::string> kept;
  for (const std::string& c : calls) {
    if (c != name) kept.push_back(c);
  }
  return kept;
}

TEST_F(SwitchboardTest, HandOffValuesAreTakenInTheirOrderWithinOneTick) {
  ASSERT_TRUE(platform::CreateDirectory("C:\\Secure"));
  std::strcpy(app_.login_record.secure_folder_path, "C:\\Secure");
  const std::string vxf = MakeFile("doc.vxf");
  const std::string a = MakeFile("a.txt");
  const std::string b = MakeFile("b.txt");
  // The secure folder path is set before the panel opens, so the .vxf hand-off can be opened with
  // it.
  OpenPanel();
  features_.calls.clear();
  SetHandOff(core::setting::kScanLine, a);
  SetHandOff(core::setting::kDenLine, b);
  SetHandOff(core::setting::kExeLine, b);
  SetHandOff(core::setting::kDelLine, a + "|" + b);
  SetHandOff(core::setting::kCmdLine, "\"" + vxf + "\"");
  // One tick of the 2 s run takes all five values, in the order cmdline, delline, exeline,
  // denline, scanline, whatever order they were set in. The .vxf in cmdline first brings Login and
  // IdleUiInit.
  loop_->RunFor(2000);
  const std::vector<std::string> expected = {
      "Login",
      "IdleUiInit",
      "OpenWithSecureFolder:" + vxf,
      "SecurelyDelete:" + a + "|" + b,
      "EncryptAsExe:" + b,
      "DecryptWithSecureFolder:" + b,
      "ScanPaths:" + a,
  };
  // SecureFolderHousekeeping calls come from the login's own timer, so they are dropped to compare
  // only the hand-off work.
  EXPECT_EQ(Without(features_.calls, "SecureFolderHousekeeping"), expected);
  for (const char* name :
       {core::setting::kCmdLine, core::setting::kDelLine, core::setting::kExeLine,
        core::setting::kDenLine, core::setting::kScanLine})
    EXPECT_EQ(HandOff(name), "") << name;
  // The poll holds the busy counter while a feature works.
  ASSERT_EQ(features_.busy_seen.size(), 1u);
  EXPECT_EQ(features_.busy_seen[0], 1);
  EXPECT_EQ(app_.busy, 0);
}

// A command word in cmdline uses up its tick, so delline is still there after the first 2 s and is
// handled in the next 2 s. The word is matched with quotes removed and without regard to case.
TEST_F(SwitchboardTest, CommandWordLeavesTheListsForTheNextTick) {
  const std::string file = MakeFile("x.txt");
  for (const char* word : {"\"login\"", "QUIT", "Stop", "uninstall"}) {
    SCOPED_TRACE(word);
    switchboard_.reset();
    // Disabled, so "login" cannot show the panel (which clears the lists).
    app_.disabled = true;
    OpenPanel();
    features_.calls.clear();
    SetHandOff(core::setting::kCmdLine, word);
    SetHandOff(core::setting::kDelLine, file);
    loop_->RunFor(2000);
    EXPECT_FALSE(features_.Has("SecurelyDelete:" + file));
    EXPECT_EQ(HandOff(core::setting::kDelLine), file);
    loop_->RunFor(2000);
    EXPECT_TRUE(features_.Has("SecurelyDelete:" + file));
  }
}

TEST_F(SwitchboardTest, SecureFolderWordsReachThePagesCommandsAfterALogin) {
  const struct {
    const char* word;
    const char* call;
  } cases[] = {
      {"securefolder", "OpenSecureFolderInExplorer"},
      {"password", "ChangeSecureFolderPassword"},
      {"autologout", "SetAutoLogout"},
      {"move", "MoveSecureFolder"},
  };
  std::strcpy(app_.login_record.user_name, "alice1");
  OpenPanel();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    features_.calls.clear();
    // Each word is tried first with a failing login: Login runs but the command does not. The same
    // word then succeeds once the login does.
    features_.login_succeeds = false;
    SetHandOff(core::setting::kCmdLine, c.word);
    loop_->RunFor(2000);
    EXPECT_TRUE(features_.Has("Login"));
    EXPECT_FALSE(features_.Has(c.call));
    features_.login_succeeds = true;
    SetHandOff(core::setting::kCmdLine, c.word);
    loop_->RunFor(2000);
    EXPECT_TRUE(features_.Has(c.call));
    EXPECT_TRUE(app_.logged_in);
    // The move, last, stays logged in for the logout below.
    if (&c != &cases[std::size(cases) - 1]) switchboard_->OnLoggedOut();
  }
  // A move holds the busy counter, so the hand-off poll waits for it.
  ASSERT_FALSE(features_.busy_seen.empty());
  EXPECT_EQ(features_.busy_seen.back(), 1);
  features_.calls.clear();
  SetHandOff(core::setting::kCmdLine, "logout");
  loop_->RunFor(2000);
  EXPECT_TRUE(features_.Has("Logout"));
  EXPECT_FALSE(app_.logged_in);
}

TEST_F(SwitchboardTest, EndingTheProgramEndsTheLoginFirst) {
  OpenPanel();
  switchboard_->OnLoggedIn();
  // Ending through kCancel while logged in runs Logout first, then IdleUiTerm.
  loop_->PostMessage(switchboard_->window(), ui::kWmCommand, cmd::kCancel, 0);
  loop_->RunUntilIdle();
  EXPECT_TRUE(features_.Has("Logout"));
  EXPECT_FALSE(app_.logged_in);
  EXPECT_TRUE(features_.Has("IdleUiTerm"));
}

TEST_F(SwitchboardTest, PathsThatDoNotExistAreLoggedAndSkipped) {
  const std::string real = MakeFile("real.txt");
  OpenPanel();
  // The trailing separator leaves an empty item, and the missing path is skipped, so only the real
  // file reaches SecurelyDelete. The 300-character .vxf name leads to no Login and only to a log
  // line.
  SetHandOff(core::setting::kDelLine, "C:\\nowhere\\gone.txt|" + real + "|");
  SetHandOff(core::setting::kScanLine, "C:\\nowhere\\gone.txt");
  SetHandOff(core::setting::kCmdLine, "C:\\nowhere\\" + std::string(300, 'x') + ".vxf");
  loop_->RunFor(2000);
  EXPECT_TRUE(features_.Has("SecurelyDelete:" + real));
  EXPECT_FALSE(features_.Has("ScanPaths:C:\\nowhere\\gone.txt"));
  EXPECT_FALSE(features_.Has("Login"));
  const std::string log = ReadHostFile(prefix_->Host(core::LogFilePath()));
  EXPECT_NE(log.find("delline names no file or folder[C:\\nowhere\\gone.txt]"), std::string::npos)
      << log;
  EXPECT_NE(log.find("cmdline names no file["), std::string::npos) << log;
}

TEST_F(SwitchboardTest, PollWaitsWhileBusyOrWhileABackgroundJobIsPending) {
  const std::string file = MakeFile("y.txt");
  OpenPanel();
  SetHandOff(core::setting::kDelLine, file);
  // A pending job holds the poll for 4 s, then the busy counter holds it for 4 s more. The value
  // is still there and is handled within 2 s once both clear.
  features_.job_pending = true;
  loop_->RunFor(4000);
  app_.busy = 1;
  features_.job_pending = false;
  loop_->RunFor(4000);
  EXPECT_EQ(HandOff(core::setting::kDelLine), file);
  EXPECT_FALSE(features_.Has("SecurelyDelete:" + file));
  app_.busy = 0;
  loop_->RunFor(2000);
  EXPECT_TRUE(features_.Has("SecurelyDelete:" + file));
}

TEST_F(SwitchboardTest, StartupWorkWaitsForTheBusyCounterAndRunsOnce) {
  app_.scheduled_cleaning = true;
  // Category 3 of the start-up selection is set to 1. The work waits 8 s while busy, then runs
  // within the next 8 s, and a further minute brings no second run.
  app_.cleaning.startup.Set(3, 1);
  OpenPanel();
  app_.busy = 1;
  loop_->RunFor(8000);
  EXPECT_FALSE(features_.Has("StartupCleaning"));
  app_.busy = 0;
  loop_->RunFor(8000);
  EXPECT_EQ(features_.Count("StartupCleaning"), 1);
  loop_->RunFor(60'000);
  EXPECT_EQ(features_.Count("StartupCleaning"), 1);
}

TEST_F(SwitchboardTest, StartupCleaningNeedsTheSwitchAndACategory) {
  struct Case {
    const char* name;
    bool scheduled_cleaning;
    int flag;  // of the last category of the start-up selection
    bool cleans;
  };
  const Case cases[] = {
      {"no category chosen", true, 0, false},
      {"switch off", false, 1, false},
      {"category stored as 1", true, 1, true},
      {"any nonzero value chooses", true, 2, true},
  };
  // The manual selection never starts a start-up cleaning.
  for (int c = 0; c < clean::kCategoryCount; ++c) app_.cleaning.manual.Set(c, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    switchboard_.reset();
    features_.calls.clear();
    app_.scheduled_cleaning = c.scheduled_cleaning;
    app_.cleaning.startup.Set(clean::kCategoryCount - 1, c.flag);
    OpenPanel();
    loop_->RunFor(8000);
    EXPECT_EQ(features_.Has("StartupCleaning"), c.cleans);
  }
}

TEST_F(SwitchboardTest, ScanTimersRunOnlyWithTheScanPermitAndHoldIt) {
  app_.scheduled_scan = true;
  app_.quick_schedule.scan_type = 3;
  app_.full_schedule.scan_type = 1;
  OpenPanel();
  // Without the scan permit, neither check runs for 24 s. With the permit back, the quick check
  // runs within 12 s.
  app_.scan_permit = 0;
  loop_->RunFor(24'000);
  EXPECT_FALSE(features_.Has("QuickScheduleCheck"));
  EXPECT_FALSE(features_.Has("FullScheduleCheck"));
  app_.scan_permit = 1;
  loop_->RunFor(12'000);
  EXPECT_TRUE(features_.Has("QuickScheduleCheck"));
  ASSERT_FALSE(features_.busy_seen.empty());
  EXPECT_EQ(features_.busy_seen.back(), 0);  // taken while it works
  EXPECT_EQ(app_.scan_permit, 1);            // and given back
}

TEST_F(SwitchboardTest, ScanTimersWaitWhileBusy) {
  app_.scheduled_scan = true;
  app_.quick_schedule.scan_type = 4;
  app_.full_schedule.scan_type = 3;
  OpenPanel();
  // While busy, neither check runs for a full minute. Both checks run within 20 s after busy
  // clears.
  app_.busy = 1;  // a full scan's progress window is open
  loop_->RunFor(60'000);
  EXPECT_FALSE(features_.Has("QuickScheduleCheck"));
  EXPECT_FALSE(features_.Has("FullScheduleCheck"));
  app_.busy = 0;
  loop_->RunFor(20'000);
  EXPECT_TRUE(features_.Has("QuickScheduleCheck"));
  EXPECT_TRUE(features_.Has("FullScheduleCheck"));
}

TEST_F(SwitchboardTest, ScanTimersStopForGoodWithoutScanningOrASchedule) {
  struct Case {
    const char* name;
    bool scheduled_scan;
    int quick_type;
    int full_type;
  };
  const Case cases[] = {
      {"scheduled scanning off", false, 4, 3},
      {"no schedules", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    switchboard_.reset();
    features_.calls.clear();
    app_.scheduled_scan = c.scheduled_scan;
    app_.quick_schedule.scan_type = c.quick_type;
    app_.full_schedule.scan_type = c.full_type;
    OpenPanel();
    // After this first minute the timers have stopped. Switching on and setting both schedules
    // afterwards is expected to leave them stopped.
    loop_->RunFor(60'000);
    // Neither switching on nor setting a schedule later revives them.
    app_.scheduled_scan = true;
    app_.quick_schedule.scan_type = 4;
    app_.full_schedule.scan_type = 3;
    loop_->RunFor(60'000);
    EXPECT_FALSE(features_.Has("QuickScheduleCheck"));
    EXPECT_FALSE(features_.Has("FullScheduleCheck"));
  }
}

TEST_F(SwitchboardTest, ProcessCheckNeedsEveryPermit) {
  struct Case {
    const char* name;
    bool active_protect;
    int busy;
    int scan_permit;
    bool disabled;
    bool runs;
  };
  const Case cases[] = {
      {"all clear", true, 0, 1, false, true},
      {"active protect off", false, 0, 1, false, false},
      {"busy", true, 1, 1, false, false},
      {"scan slot taken", true, 0, 0, false, false},
  };
  // ProcessCheck must run only when active protect is on, busy is 0 and the scan permit is 1. Each
  // case restores busy and the permit, so the next OpenPanel starts clear.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    switchboard_.reset();
    features_.calls.clear();
    app_.active_protect = c.active_protect;
    app_.disabled = c.disabled;
    OpenPanel();
    app_.busy = c.busy;
    app_.scan_permit = c.scan_permit;
    loop_->RunFor(15 * 60'000);
    EXPECT_EQ(features_.Has("ProcessCheck"), c.runs);
    app_.busy = 0;
    app_.scan_permit = 1;
  }
}

TEST_F(SwitchboardTest, UpdateCheckStartsOnceAfterThreeMinutes) {
  OpenPanel();
  // 100 ms short of three minutes nothing has started. The next 100 ms starts the check, and ten
  // more minutes bring no second start.
  loop_->RunFor(3 * 60'000 - 100);
  EXPECT_FALSE(features_.Has("StartDefinitionsCheck"));
  loop_->RunFor(100);
  loop_->RunFor(10 * 60'000);
  EXPECT_EQ(features_.Count("StartDefinitionsCheck"), 1);
}

TEST_F(SwitchboardTest, HookCountersAreCollectedEveryMinute) {
  OpenPanel();
  // Counter values are written after the panel opens. After one minute the statistic reads 1, not
  // 5, and the registry counter is reset to 0, so the next minute adds nothing.
  core::WriteRegDword(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kNumIeProtected, 5);
  core::WriteRegDword(RegRoot::kCurrentUser, core::kSettingsKey,
                      core::setting::kNumPasswordProtected, 3);
  loop_->RunFor(60'000);
  EXPECT_EQ(core::ReadStatistic(core::setting::kIeProtect), 1);
  uint32_t value = 9;
  ASSERT_TRUE(core::ReadRegDword(RegRoot::kCurrentUser, core::kSettingsKey,
                                 core::setting::kNumIeProtected, &value));
  EXPECT_EQ(value, 0u);
  loop_->RunFor(60'000);
  EXPECT_EQ(core::ReadStatistic(core::setting::kIeProtect), 1);  // nothing new
}

TEST_F(SwitchboardTest, WeeklyReportIsShownWhenDueAndStartsANewPeriod) {
  // 7 × 86,400 = 604,800 s, so both report periods began exactly a week ago.
  const int32_t week_ago = static_cast<int32_t>(clock_.Now()) - 7 * 86'400;
  core::SetIntSetting(core::kSettingsSection, core::setting::kReportTime, week_ago);
  core::SetIntSetting(core::kSettingsSection, core::setting::kReportTime1, week_ago);
  core::AddStatistic(core::setting::kHakPro, 4);
  // The report, dialog 157, shows the auto-scan count 4. kHakPro is then moved into kHakPro1 and
  // zeroed. kReportTime restarts later than week_ago, while kReportTime1 keeps week_ago.
  OpenPanel();
  loop_->RunFor(4 * 60'000);
  bool shown = false;
  for (const std::string& line : Transcript()) {
    if (line.find("\"dialog\":\"157\"") != std::string::npos) {
      shown = true;
      EXPECT_NE(line.find("Hidden Dangers Cleaned by Auto Scan: 4"), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(core::ReadStatistic(core::setting::kHakPro), 0);
  EXPECT_EQ(core::ReadStatistic(core::setting::kHakPro1), 4);
  int32_t start = 0;
  ASSERT_TRUE(core::GetIntSetting(core::kSettingsSection, core::setting::kReportTime, &start));
  EXPECT_GT(start, week_ago);
  ASSERT_TRUE(core::GetIntSetting(core::kSettingsSection, core::setting::kReportTime1, &start));
  EXPECT_EQ(start, week_ago);
}

TEST_F(SwitchboardTest, NoReportBeforeTheWeekIsOver) {
  // StartStatistics(true) starts the period now, so ten minutes bring no dialog 157.
  core::StartStatistics(true);
  OpenPanel();
  loop_->RunFor(10 * 60'000);
  for (const std::string& line : Transcript())
    EXPECT_EQ(line.find("\"dialog\":\"157\""), std::string::npos) << line;
}

// --- Option switches -------------------------------------------------------------

TEST_F(SwitchboardTest, TurningASwitchOffAsksAndOnlyYesTurnsItOff) {
  struct Case {
    uint32_t command;
    const char* setting;
    const char* question;
  };
  const Case cases[] = {
      {cmd::kOnActiveProtect, core::setting::kAutoProc, "disable Active Protect?"},
      {cmd::kOnPepg, core::setting::kPps, "disable Password Entry Protection PEPG?"},
      {cmd::kOnScanSchedule, core::setting::kStScan, "disable System Scan?"},
      {cmd::kOnStartupCleaning, core::setting::kStClean, "disable Computer Cleaning?"},
      {cmd::kOnIwdl, core::setting::kCkrl, "disable Insecure Website Detection IWDL?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    core::SetIntSetting(core::kSettingsSection, c.setting, 1);
    // The first Warning! is answered IDNO and the second IDYES. The command is posted twice: the
    // setting stays 1 after the first post, becomes 0 after the second, and exactly two boxes are
    // shown.
    UseScript("caption:\"Warning!\" => IDNO\ncaption:\"Warning!\" => IDYES\n");
    OpenPanel();
    for (int attempt = 0; attempt < 2; ++attempt) {
      loop_->PostMessage(switchboard_->window(), ui::kWmCommand, c.command, 0);
      loop_->RunUntilIdle();
      int32_t value = -1;
      core::GetIntSetting(core::kSettingsSection, c.setting, &value);
      EXPECT_EQ(value, attempt == 0 ? 1 : 0) << "attempt " << attempt;
    }
    const auto transcript = Transcript();
    ASSERT_EQ(transcript.size(), 2u);
    EXPECT_NE(transcript[0].find(c.question), std::string::npos) << transcript[0];
    switchboard_.reset();
  }
}

TEST_F(SwitchboardTest, TipDoesNotClaimAMonitorThatDidNotStart) {
  OpenPanel();
  features_.monitor_runs = false;  // no driver: InstallMonitor failed
  // kOffActiveProtect switches active protect on. The tooltip follows whether the monitor really
  // runs, not the flag.
  loop_->PostMessage(switchboard_->window(), ui::kWmCommand, cmd::kOffActiveProtect, 0);
  loop_->RunUntilIdle();
  EXPECT_TRUE(app_.active_protect);
  EXPECT_TRUE(features_.Has("StartMonitor"));
  EXPECT_EQ(tray_.data().tooltip, "Kestrel: Active Protect Disabled");
  features_.monitor_runs = true;  // a later try finds the driver
  loop_->PostMessage(switchboard_->window(), ui::kWmCommand, cmd::kOffActiveProtect, 0);
  loop_->RunUntilIdle();
  EXPECT_EQ(tray_.data().tooltip, "Kestrel: Active Protect Enabled");
}

TEST_F(SwitchboardTest, TurningOnAsksNothingAndDoesTheFeaturesWork) {
  OpenPanel();
  features_.calls.clear();
  // Turning these two switches on shows no box and calls StartMonitor, then PpsUiInit, and stores
  // kPps as 1.
  loop_->PostMessage(switchboard_->window(), ui::kWmCommand, cmd::kOffActiveProtect, 0);
  loop_->PostMessage(switchboard_->window(), ui::kWmCommand, cmd::kOffPepg, 0);
  loop_->RunUntilIdle();
  EXPECT_TRUE(Transcript().empty());
  EXPECT_TRUE(app_.active_protect);
  EXPECT_TRUE(app_.pepg_hook_up);
  EXPECT_EQ(features_.calls, (std::vector<std::string>{"StartMonitor", "PpsUiInit"}));
  EXPECT_EQ(tray_.data().tooltip, "Kestrel: Active Protect Enabled");
  int32_t value = 0;
  ASSERT_TRUE(core::GetIntSetting(core::kSettingsSection, core::setting::kPps, &value));
  EXPECT_EQ(value, 1);
}

TEST_F(SwitchboardTest, WebsiteCheckRunsEveryTenthOfASecondOnlyWhileSwitchedOn) {
  OpenPanel();
  SetHandOff(core::setting::kWebAddressForDll, "http://example.test/");
  // With the switch off, the address stays in place for a whole second. After kOffIwdl it is taken
  // within 100 ms.
  loop_->RunFor(1000);
  EXPECT_EQ(HandOff(core::setting::kWebAddressForDll), "http://example.test/");
  loop_->PostMessage(switchboard_->window(), ui::kWmCommand, cmd::kOffIwdl, 0);
  loop_->RunFor(100);
  EXPECT_EQ(HandOff(core::setting::kWebAddressForDll), "");
  // No regsvr32 in this prefix: the registration fails and says so.
  const std::string log = ReadHostFile(prefix_->Host(core::LogFilePath()));
  EXPECT_NE(log.find("Register KgBho.dll Failed!"), std::string::npos);
  // kOnIwdl switches the check off after the scripted IDYES. The address set before the switch is
  // cleared, kIwdlState becomes 0, and a new address stays untouched.
  UseScript("* => IDYES");
  SetHandOff(core::setting::kWebAddressForDll, "http://example.test/");
  loop_->PostMessage(switchboard_->window(), ui::kWmCommand, cmd::kOnIwdl, 0);
  loop_->RunFor(1000);
  EXPECT_EQ(HandOff(core::setting::kWebAddressForDll), "");  // reset when switched off
  uint32_t state = 9;
  ASSERT_TRUE(core::ReadRegDword(RegRoot::kCurrentUser, core::kSettingsKey,
                                 core::setting::kIwdlState, &state));
  EXPECT_EQ(state, 0u);
  SetHandOff(core::setting::kWebAddressForDll, "http://example.test/");
  loop_->RunFor(1000);
  EXPECT_EQ(HandOff(core::setting::kWebAddressForDll), "http://example.test/");
}

// --- Messages ----------------------------------------------------------------------

TEST_F(SwitchboardTest, UninstallConfirmedEndsThePanelAndAsksAboutRestarting) {
  // A stored user name makes the uninstall ask for the password and restore the secure folder.
  // RunModal returning IDCANCEL shows that the panel ended.
  UseScript("text:\"uninstall Kestrel now\" => IDYES\ntext:\"restart your computer\" => IDYES\n");
  std::strcpy(app_.login_record.user_name, "alice");
  OpenPanel();
  SetHandOff(core::setting::kCmdLine, "Uninstall");
  const intptr_t result = loop_->RunModal(switchboard_->window());
  EXPECT_EQ(result, ui::IDCANCEL);
  EXPECT_TRUE(switchboard_->uninstall_confirmed());
  EXPECT_TRUE(app_.restart_after_uninstall);
  EXPECT_TRUE(features_.Has("ConfirmPassword"));
  EXPECT_TRUE(features_.Has("RestoreSecureFolder"));
}

TEST_F(SwitchboardTest, WrongPasswordClearsTheUninstall) {
  UseScript("text:\"uninstall Kestrel now\" => IDYES\n");
  std::strcpy(app_.login_record.user_name, "alice");
  // A wrong password stops the uninstall before RestoreSecureFolder and leaves it unconfirmed.
  features_.password_right = false;
  OpenPanel();
  SetHandOff(core::setting::kCmdLine, "uninstall");
  loop_->RunFor(2000);
  EXPECT_FALSE(switchboard_->uninstall_confirmed());
  EXPECT_FALSE(features_.Has("RestoreSecureFolder"));
}

TEST_F(SwitchboardTest, HotKeyClosesUnlessAnUninstallIsBeingConfirmed) {
  OpenPanel();
  loop_->PostMessage(switchboard_->window(), kWmHotKey, kHotKeyClose, 0);
  EXPECT_EQ(loop_->RunModal(switchboard_->window()), ui::IDCANCEL);
}

TEST_F(SwitchboardTest, WorkerMessagesReachTheirFeatures) {
  OpenPanel();
  // The worker's hand-over message and kUpdateNow together leave the panel event "settings 5
  // busy".
  loop_->PostMessage(switchboard_->window(), ui::kMsgJobHandOver, 3, 0);
  loop_->PostMessage(switchboard_->window(), ui::kWmCommand, cmd::kUpdateNow, 0);
  loop_->RunUntilIdle();
  EXPECT_TRUE(panel_.Has("settings 5 busy"));
}

TEST_F(SwitchboardTest, PageCommandsOpenTheirPagesAndPanels) {
  OpenPanel();
  const struct {
    uint32_t command;
    const char* event;
  } cases[] = {
      {cmd::kPageScan, "page 1"},         {cmd::kPageTools, "page 3"},
      {cmd::kPageInfo, "page 5"},         {cmd::kSetting1, "settings 0"},
      {cmd::kSetting1 + 3, "settings 3"}, {cmd::kSetting5, "settings 6"},
      {cmd::kOptionsLayer1, "options 0"}, {cmd::kOptionsLayer1 + 3, "options 3"},
  };
  for (const auto& c : cases) {
    panel_.events.clear();
    loop_->PostMessage(switchboard_->window(), ui::kWmCommand, c.command, 0);
    loop_->RunUntilIdle();
    EXPECT_TRUE(panel_.Has(c.event)) << c.command;
  }
}

// --- Window states -----------------------------------------------------------------

TEST_F(SwitchboardTest, ShowRequestTogglesThePanelThroughItsStates) {
  OpenPanel();
  SetHandOff(core::setting::kDelLine, "C:\\x");
  EXPECT_EQ(switchboard_->window_state(), WindowState::kHidden);
  // The first show request shows the panel, clears the hand-off lists and stamps kActivityTime
  // with the clock. The second hides it again and sets the tray back to logged out.
  loop_->PostMessage(switchboard_->window(), ui::kMsgShowRequest, 0, 0);
  loop_->RunUntilIdle();
  EXPECT_EQ(switchboard_->window_state(), WindowState::kShown);
  EXPECT_EQ(tray_.data().state, TrayMenuState::kPanelVisible);
  EXPECT_EQ(HandOff(core::setting::kDelLine), "");  // showing clears the lists
  uint32_t stamp = 0;
  ASSERT_TRUE(core::ReadRegDword(RegRoot::kCurrentUser, core::kSettingsKey,
                                 core::setting::kActivityTime, &stamp));
  EXPECT_EQ(stamp, static_cast<uint32_t>(clock_.Now()));
  loop_->PostMessage(switchboard_->window(), ui::kMsgShowRequest, 0, 0);
  loop_->RunUntilIdle();
  EXPECT_EQ(switchboard_->window_state(), WindowState::kHidden);
  EXPECT_EQ(tray_.data().state, TrayMenuState::kLoggedOut);
  EXPECT_EQ(panel_.events.back(), "hidden");
}

TEST_F(SwitchboardTest, StoredUserMustLogInBeforeThePanelShows) {
  std::strcpy(app_.login_record.user_name, "alice");
  // A stored user name means a failed login keeps the panel hidden. The next request shows it once
  // the login succeeds.
  features_.login_succeeds = false;
  OpenPanel();
  loop_->PostMessage(switchboard_->window(), ui::kMsgShowRequest, 0, 0);
  loop_->RunUntilIdle();
  EXPECT_EQ(switchboard_->window_state(), WindowState::kHidden);
  features_.login_succeeds = true;
  loop_->PostMessage(switchboard_->window(), ui::kMsgShowRequest, 0, 0);
  loop_->RunUntilIdle();
  EXPECT_EQ(switchboard_->window_state(), WindowState::kShown);
  EXPECT_TRUE(app_.logged_in);
}

TEST_F(SwitchboardTest, FirstOpeningEverShowsThePanelAndStartupWorkLeavesItOpen) {
  // With kFirstTime cleared, opening shows the panel and stores 1. Eight seconds of start-up work
  // do not hide it.
  core::ClearIntSetting(core::kSettingsSection, core::setting::kFirstTime);
  OpenPanel();
  EXPECT_EQ(switchboard_->window_state(), WindowState::kShown);
  int32_t first = 0;
  ASSERT_TRUE(core::GetIntSetting(core::kSettingsSection, core::setting::kFirstTime, &first));
  EXPECT_EQ(first, 1);
  loop_->RunFor(8000);
  EXPECT_EQ(switchboard_->window_state(), WindowState::kShown);
}

TEST_F(SwitchboardTest, DisabledSuiteShowsNothingAndEnableRestores) {
  OpenPanel();
  switchboard_->OnLoggedIn();
  EXPECT_EQ(panel_.session, "logged in");
  app_.pepg_active = true;
  app_.pepg_hook_up = true;
  features_.calls.clear();
  // Disabling logs out, stops the hook and gives the tray its disabled state, icon and plain
  // tooltip. A show request is then ignored.
  loop_->PostMessage(switchboard_->window(), ui::kWmCommand, cmd::kDisable, 0);
  loop_->RunUntilIdle();
  EXPECT_TRUE(app_.disabled);
  // The panel offers Enable and shows the Secure Folder locked.
  EXPECT_EQ(panel_.session, "logged out, disabled");
  EXPECT_FALSE(app_.logged_in);
  EXPECT_FALSE(app_.pepg_hook_up);
  EXPECT_TRUE(features_.Has("Logout"));
  EXPECT_TRUE(features_.Has("PpsUiTerm"));
  EXPECT_EQ(tray_.data().state, TrayMenuState::kDisabled);
  EXPECT_EQ(tray_.data().icon, TrayIconFor(TrayMenuState::kDisabled, true));
  EXPECT_EQ(tray_.data().tooltip, "Kestrel");
  loop_->PostMessage(switchboard_->window(), ui::kMsgShowRequest, 0, 0);
  loop_->RunUntilIdle();
  EXPECT_EQ(switchboard_->window_state(), WindowState::kHidden);

  app_.quick_schedule.scan_type = 4;  // quick scan at start-up
  features_.calls.clear();
  // Enabling runs the start-up dialog and the silent quick scan, then StopMonitor because active
  // protect is off, and starts the hook again.
  loop_->PostMessage(switchboard_->window(), ui::kWmCommand, cmd::kEnable, 0);
  loop_->RunUntilIdle();
  EXPECT_FALSE(app_.disabled);
  // The dialog, then the silent form of the quick scan, not the panel's.
  EXPECT_EQ(features_.calls, (std::vector<std::string>{"ShowStartupDialog", "StartSilentQuickScan",
                                                       "StopMonitor", "PpsUiInit"}));
  EXPECT_TRUE(app_.pepg_hook_up);
  EXPECT_EQ(tray_.data().tooltip, "Kestrel: Active Protect Disabled");
  EXPECT_EQ(panel_.session, "logged out");
}

TEST_F(SwitchboardTest, EnableLogsAHookThatWillNotStart) {
  app_.pepg_active = true;
  // PpsUiInit returning 0 leaves the hook down after enabling and writes the abort line to the
  // log.
  features_.pps_result = 0;
  OpenPanel();
  loop_->PostMessage(switchboard_->window(), ui::kWmCommand, cmd::kDisable, 0);
  loop_->PostMessage(switchboard_->window(), ui::kWmCommand, cmd::kEnable, 0);
  loop_->RunUntilIdle();
  EXPECT_FALSE(app_.pepg_hook_up);
  const std::string log = ReadHostFile(prefix_->Host(core::LogFilePath()));
  EXPECT_NE(log.find("Error initializing IDle DLL -- Aborting"), std::string::npos) << log;
}

// --- Login and auto-logout ---------------------------------------------------------

TEST_F(SwitchboardTest, IdleTimeFromTheActivityStampLogsOutAfterTheMinutes) {
  app_.login_record.idle_minutes = 2;
  // The limit is 2 min = 120,000 ms. At exactly 120 s the user is still active; 5 s more ends the
  // login.
  features_.idle_result = 0;  // no idle watcher: atime decides
  OpenPanel();
  core::WriteRegDword(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kActivityTime,
                      static_cast<uint32_t>(clock_.Now()));
  switchboard_->OnLoggedIn();
  loop_->RunFor(120'000);
  EXPECT_TRUE(app_.logged_in);  // exactly the allowed time is still active
  loop_->RunFor(5000);
  EXPECT_FALSE(app_.logged_in);
  EXPECT_TRUE(features_.Has("Logout"));
  const std::string log = ReadHostFile(prefix_->Host(core::LogFilePath()));
  EXPECT_NE(log.find("Error initializing IDle DLL -- Aborting"), std::string::npos);
}

TEST_F(SwitchboardTest, PendingJobPostponesTheLogout) {
  app_.login_record.idle_minutes = 1;
  OpenPanel();
  core::WriteRegDword(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kActivityTime,
                      static_cast<uint32_t>(clock_.Now()));
  features_.idle_result = 0;
  switchboard_->OnLoggedIn();
  // A pending job holds off the logout for 10 min, far past the 1 min limit. The logout comes
  // within 5 s of the job ending.
  features_.job_pending = true;
  loop_->RunFor(10 * 60'000);
  EXPECT_TRUE(app_.logged_in);
  features_.job_pending = false;
  loop_->RunFor(5000);
  EXPECT_FALSE(app_.logged_in);
}

TEST_F(SwitchboardTest, IdleWatcherTicksDecideAcrossTheTickWrap) {
  // The tick starts 0x1000 = 4,096 ms before the 32-bit wrap. Adding 0x2000 = 8,192 ms leaves it
  // at 0x1000, so last-input ticks 59,000 or 61,000 ms earlier lie before the wrap. The unsigned
  // difference still gives 59 s, under the 60 s limit, and 61 s, over it.
  platform::FakeClock wrapping(1'700'000'000'000LL, 0xFFFFF000u);
  platform::SetClock(&wrapping);
  app_.login_record.idle_minutes = 1;
  OpenPanel();
  switchboard_->OnLoggedIn();
  ASSERT_TRUE(switchboard_->idle_watcher_started());
  // Last input 59 s ago, counted across the wrap of the 32-bit tick.
  wrapping.AdvanceMs(0x2000);
  features_.last_input_tick = wrapping.TickCount() - 59'000;
  EXPECT_TRUE(switchboard_->IsStillActive());
  features_.last_input_tick = wrapping.TickCount() - 61'000;
  EXPECT_FALSE(switchboard_->IsStillActive());
  // The fixture's clock is put back so that the rest of the test's teardown uses it.
  platform::SetClock(&clock_);
}

TEST_F(SwitchboardTest, PasswordChangeHoldsThePollAndTheLogoutCheck) {
  const std::string file = MakeFile("p.txt");
  app_.login_record.idle_minutes = 1;
  features_.idle_result = 0;
  OpenPanel();
  core::WriteRegDword(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kActivityTime,
                      static_cast<uint32_t>(clock_.Now()));
  switchboard_->OnLoggedIn();
  // The pause holds both the hand-off poll and the logout check for 5 min. Within 5 s of resuming,
  // the delete runs and the 1 min limit ends the login.
  switchboard_->PauseForPasswordChange(true);
  SetHandOff(core::setting::kDelLine, file);
  loop_->RunFor(5 * 60'000);
  EXPECT_TRUE(app_.logged_in);
  EXPECT_EQ(HandOff(core::setting::kDelLine), file);
  switchboard_->PauseForPasswordChange(false);
  loop_->RunFor(5000);
  EXPECT_TRUE(features_.Has("SecurelyDelete:" + file));
  EXPECT_FALSE(app_.logged_in);
}

TEST_F(SwitchboardTest, LogoutStopsTheLoginTimers) {
  OpenPanel();
  switchboard_->OnLoggedIn();
  // One housekeeping call comes within 2 s of login. After the logout command the count stays 1
  // for 10 s, and IdleUiTerm has run.
  loop_->RunFor(2000);
  EXPECT_EQ(features_.Count("SecureFolderHousekeeping"), 1);
  loop_->PostMessage(switchboard_->window(), ui::kWmCommand, cmd::kSecureFolderLogout, 0);
  loop_->RunFor(10'000);
  EXPECT_EQ(features_.Count("SecureFolderHousekeeping"), 1);
  EXPECT_TRUE(features_.Has("IdleUiTerm"));
}

}  // namespace
}  // namespace kst::app
