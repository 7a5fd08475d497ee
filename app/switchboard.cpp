/*
 * Runs the hidden main window of the running instance and routes everything through its window
 * procedure: timers, commands, tray clicks, hot keys, and messages from features and the event
 * loop. Open creates the window and then OnOpening sets up the tray, clears leftovers and starts
 * the timers. Run holds a modal loop until OnCancel ends it with IDCANCEL. Other processes hand
 * work over through registry values, which a timer takes and dispatches. The busy counter,
 * scan_permit and work_permit_ keep long jobs from overlapping, and the uninstall flags carry a
 * confirmed uninstall through cancel to the caller.
 */
#include "app/switchboard.h"

#include "app/command_line.h"
#include "app/companion_registration.h"
#include "app/panel_messages.h"
#include "app/quit_request.h"
#include "app/statistics_dialog.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "core/statistics.h"
#include "core/string_table.h"
#include "platform/machine.h"
#include "platform/shell.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace kst::app {
namespace {

using platform::RegRoot;

// String numbers of the uninstall question and the restart question asked after a confirmed
// uninstall.
constexpr uint32_t kIdsUninstallQuestion = 57864;
constexpr uint32_t kIdsRestartQuestion = 57965;
// Paths of this length or longer are rejected.
constexpr size_t kMaxPath = 260;

// The hand-off lists in poll order after cmdline.
constexpr const char* kHandOffLists[] = {core::setting::kExeLine, core::setting::kDelLine,
                                         core::setting::kScanLine, core::setting::kDenLine};

// Paths of a hand-off list that exist; the others are logged and dropped.
PathList ExistingPaths(const std::string& value, const char* list_name) {
  PathList paths;
  // Each entry of the split list is kept only if it is shorter than kMaxPath and PathKind is not
  // negative. For example, a three-path list with one missing path yields two paths and one log
  // line.
  for (std::string& path : SplitPathList(value)) {
    if (path.size() >= kMaxPath || core::PathKind(path) < 0) {
      core::LogLine("%s names no file or folder[%s]", list_name, path.c_str());
      continue;
    }
    paths.push_back(std::move(path));
  }
  return paths;
}

// One row per option the panel can switch. The command shown while the feature is on turns it off,
// and the one shown while it is off turns it on.
struct SwitchRow {
  uint32_t on_command;   // shown while on; turns the feature off
  uint32_t off_command;  // shown while off; turns it on
  const char* setting;
  uint32_t question;  // asked before turning off
  OptionSwitch which;
};

// Each question number matches a built-in string.
constexpr SwitchRow kSwitches[] = {
    {cmd::kOnActiveProtect, cmd::kOffActiveProtect, core::setting::kAutoProc, 57850,
     OptionSwitch::kActiveProtect},
    {cmd::kOnPepg, cmd::kOffPepg, core::setting::kPps, 57851, OptionSwitch::kPepg},
    {cmd::kOnScanSchedule, cmd::kOffScanSchedule, core::setting::kStScan, 57852,
     OptionSwitch::kScanSchedule},
    {cmd::kOnStartupCleaning, cmd::kOffStartupCleaning, core::setting::kStClean, 57854,
     OptionSwitch::kStartupCleaning},
    {cmd::kOnIwdl, cmd::kOffIwdl, core::setting::kCkrl, 57855, OptionSwitch::kIwdl},
};

}  // namespace

Switchboard::Switchboard(Application& app, Features& features, Tray& tray, PanelView& view)
    : app_(app), features_(features), tray_(tray), view_(view) {}

// The quit-request target is cleared first so that nothing is posted to a window being destroyed.
// Run sets window_ to 0, so the window is destroyed here only when Run did not finish.
Switchboard::~Switchboard() {
  SetQuitRequestTarget(nullptr, 0);
  if (window_ != 0 && ui::CurrentEventLoop().IsWindow(window_))
    ui::CurrentEventLoop().DestroyWindow(window_);
}

void Switchboard::SetTimer(const PanelTimer& timer) {
  ui::CurrentEventLoop().SetTimer(window_, timer.id, timer.period_ms);
}

void Switchboard::KillTimer(uintptr_t id) { ui::CurrentEventLoop().KillTimer(window_, id); }

void Switchboard::PostCommand(uint32_t command) {
  ui::CurrentEventLoop().PostMessage(window_, ui::kWmCommand, command, 0);
}

// Guarded by opened_, so a second call returns the same window. The window procedure captures
// this, so the Switchboard must live as long as the window. Quit requests are routed here only
// after OnOpening has finished.
ui::WindowHandle Switchboard::Open() {
  if (opened_) return window_;
  opened_ = true;
  window_ = ui::CurrentEventLoop().CreateWindow(
      [this](ui::WindowHandle, uint32_t message, ui::WParam wparam, ui::LParam lparam) {
        return WindowProc(message, wparam, lparam);
      });
  view_.Open(window_);
  OnOpening();
  SetQuitRequestTarget(&ui::CurrentEventLoop(), window_);
  return window_;
}

// Calling Open first makes Run work whether or not Open was already called. The returned value is
// the one EndModal passed; OnCancel gives IDCANCEL.
intptr_t Switchboard::Run() {
  Open();
  const intptr_t result = ui::CurrentEventLoop().RunModal(window_);
  SetQuitRequestTarget(nullptr, 0);
  window_ = 0;
  return result;
}

// The tray icon always starts in the logged-out state.
void Switchboard::OnOpening() {
  tray_.Create(window_, core::LoadString(core::kIdsProductName),
               TrayIconFor(TrayMenuState::kLoggedOut, app_.disabled));
  if (app_.web_protection) {
    RegisterBrowserHelper();
  } else {
    DeleteWebsiteHandOff();
  }
  if (app_.hide_launcher_when_logged_out) features_.RemoveDesktopLauncher();
  view_.ShowPage(0);
  int32_t first_time = 0;
  // The first run, or any run where the stored value is not 1, sets it to 1 and posts a show
  // request, so the panel opens by itself exactly once.
  if (!core::GetIntSetting(core::kSettingsSection, core::setting::kFirstTime, &first_time) ||
      first_time != 1) {
    core::SetIntSetting(core::kSettingsSection, core::setting::kFirstTime, 1);
    ui::CurrentEventLoop().PostMessage(window_, ui::kMsgShowRequest, 0, 0);
  }
  features_.ProtectSecureFolderDesktopIni();
  // Removes hand-off lists left from an earlier run, before the hand-off timer starts.
  for (const char* list : kHandOffLists)
    core::DeleteRegValue(RegRoot::kCurrentUser, core::kSettingsKey, list);
  std::string scratch = core::InstallPath(core::kScratchFolderName);
  if (!scratch.empty() && core::PathKind(scratch) == 1) core::DeleteFolderTree(scratch);
  // Ctrl+Shift+F10 reaches the window as WM_HOTKEY 1001 when the front end
  // can register it.
  SetTimer(kTimerStartupWork);
  SetTimer(kTimerWeeklyReport);
  SetTimer(kTimerHookCounters);
  if (app_.web_protection) SetTimer(kTimerWebsite);
  features_.StartBackgroundWorker(window_);
  // Schedule, process-check timers and the context menu are started only when the program is not
  // disabled.
  if (!app_.disabled) {
    RegisterContextMenu(true);
    SetTimer(kTimerFullSchedule);
    SetTimer(kTimerQuickSchedule);
    SetTimer(kTimerProcessCheck);
  }
  UpdateTray();
  ApplyProtectionState();
  // The hand-off and update-check timers start last, once the window, tray and protection state
  // are ready.
  SetTimer(kTimerHandOff);
  SetTimer(kTimerUpdateCheck);
}

ui::LResult Switchboard::WindowProc(uint32_t message, ui::WParam wparam, ui::LParam lparam) {
  switch (message) {
    case ui::kWmTimer:
      OnTimer(wparam);
      return 0;
    case ui::kWmCommand:
      // Only the low word is the command. With wparam 0x00011234, for example, the command is
      // 0x1234 and the high word is ignored.
      OnCommand(static_cast<uint32_t>(wparam & 0xFFFF));
      return 0;
    case ui::kMsgShowRequest:
      OnShowRequest();
      return 0;
    case ui::kMsgUpdateRequest:
      features_.StartUpdateRequest(window_);
      return 0;
    case ui::kMsgJobHandOver:
      features_.SetJob(wparam);
      return 0;
    case ui::kMsgAnalysisStart:
      features_.StartAnalysis(window_);
      return 0;
    case ui::kMsgAnalysisDone:
      features_.ShowNewItemsReport(window_);
      return 0;
    case ui::kMsgCleaningDone:
      features_.ShowCleanedReport(window_, static_cast<intptr_t>(wparam));
      return 0;
    case kWmHotKey:
      // Once an uninstall is confirmed its own cancel is on the way; a second
      // one would restore the Secure Folder and ask about restarting twice.
      if (wparam == kHotKeyClose && !confirming_uninstall_ && !uninstall_confirmed_)
        PostCommand(cmd::kCancel);
      return 0;
    case kTrayCallbackMessage: {
      // The tray returns a command for the click, or 0 when there is nothing to do.
      const uint32_t command = tray_.OnMouse(static_cast<uint32_t>(lparam),
                                             state_ == WindowState::kShown, app_.disabled, window_);
      if (command != 0) PostCommand(command);
      return 0;
    }
    case kMsgQuitRequest:
      Quit();
      return 0;
    case ui::kMsgTaskbarCreated:
      tray_.OnTaskbarCreated();
      return 0;
    case ui::kWmDestroy:
      tray_.Remove();
      return 0;
    default:
      return 0;
  }
}

// --- Timers -----------------------------------------------------------------------

void Switchboard::OnTimer(uintptr_t id) {
  // Several timers wait while the busy counter is above zero and try again on their next tick.
  switch (id) {
    case kTimerHandOff.id:
      PollHandOff();
      break;
    case kTimerAutoLogout.id:
      // Logs out only when the Secure Folder has been idle too long, and then brings the tray and
      // panel to the logged-out state.
      if (!IsStillActive()) {
        features_.Logout();
        OnLoggedOut();
      }
      break;
    case kTimerStartupWork.id: {
      // Runs once, on the first tick with nothing busy, and then kills its own timer.
      if (app_.busy > 0) break;
      KillTimer(id);
      // Start-up cleaning cleans the start-up selection, not the manual one.
      if (app_.scheduled_cleaning && app_.cleaning.startup.Any()) {
        BusyScope busy(app_);
        features_.StartupCleaning(window_);
      }
      // Hides a window that was shown only because start-up showed it, as long as nobody asked for
      // the panel.
      if (!panel_shown_ && state_ == WindowState::kShown) HideMainWindow();
      break;
    }
    case kTimerQuickSchedule.id:
    case kTimerFullSchedule.id: {
      // A running full or custom scan holds the busy counter; wait for it.
      if (app_.busy > 0) break;
      const bool quick = id == kTimerQuickSchedule.id;
      const ScanSchedule& schedule = quick ? app_.quick_schedule : app_.full_schedule;
      if (!app_.scheduled_scan || schedule.scan_type == 0) {
        KillTimer(id);
        break;
      }
      // scan_permit is held at 0 while the check runs, so process checks and the other schedule
      // skip in the meantime. The timer stops when the check says so or when scheduled scanning is
      // off.
      if (app_.scan_permit != 1) break;
      app_.scan_permit = 0;
      const bool keep =
          quick ? features_.QuickScheduleCheck(window_) : features_.FullScheduleCheck(window_);
      app_.scan_permit = 1;
      if (!keep) KillTimer(id);
      break;
    }
    case kTimerHousekeeping.id:
      // The flag is cleared while housekeeping runs, so any tick that arrives before it returns
      // does nothing.
      if (!work_permit_) break;
      work_permit_ = false;
      features_.SecureFolderHousekeeping(window_);
      work_permit_ = true;
      break;
    case kTimerProcessCheck.id:
      // Process checks need five things: nothing busy, not disabled, both permits free, and Active
      // Protect on.
      if (app_.busy > 0 || app_.disabled || !work_permit_ || app_.scan_permit != 1 ||
          !app_.active_protect)
        break;
      work_permit_ = false;
      app_.scan_permit = 0;
      features_.ProcessCheck(window_);
      app_.scan_permit = 1;
      work_permit_ = true;
      break;
    case kTimerUpdateCheck.id:
      // Runs once after start-up, as soon as nothing is busy.
      if (app_.busy > 0) break;
      KillTimer(id);
      features_.StartDefinitionsCheck(window_);
      break;
    case kTimerWebsite.id:
      features_.WebsiteAnswerTick();
      break;
    case kTimerWeeklyReport.id:
      // Runs once. core::ReportDue decides whether a report is shown this run.
      KillTimer(id);
      if (core::ReportDue()) ShowWeeklyReport();
      break;
    case kTimerHookCounters.id:
      core::CollectHookCounters();
      break;
    default:
      break;
  }
}

// Shows the period that just ended, then starts a new period and zeroes the counters.
void Switchboard::ShowWeeklyReport() {
  ShowStatisticsReport(window_, /*totals=*/false);
  core::StartStatistics(false);
  core::ResetStatistics();
}

// --- Hand-off poll -----------------------------------------------------------------

void Switchboard::PollHandOff() {
  // While busy, the command line is only read, not taken, so any other word stays stored for a
  // later tick.
  if (app_.busy > 0 || features_.JobPending()) {
    // Whatever holds the program, "quit" still ends it.
    const CommandWord word = ParseCommandWord(
        core::ReadRegString(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kCmdLine));
    if (word == CommandWord::kQuit || word == CommandWord::kStop) {
      core::TakeRegString(core::setting::kCmdLine);
      Quit();
    }
    return;
  }
  // BusyScope keeps the busy counter raised for the whole tick, which makes the other timers wait.
  BusyScope busy(app_);
  HandOffTick();
}

void Switchboard::HandOffTick() {
  // A recognised command word ends the tick. The path lists stay stored and are taken on the next
  // tick.
  const std::string command_line = core::TakeRegString(core::setting::kCmdLine);
  if (!command_line.empty() && HandleCommandLineValue(command_line)) return;

  const std::string deletes = core::TakeRegString(core::setting::kDelLine);
  if (!deletes.empty()) {
    PathList paths = ExistingPaths(deletes, core::setting::kDelLine);
    if (!paths.empty()) features_.SecurelyDelete(window_, paths);
  }
  const std::string exes = core::TakeRegString(core::setting::kExeLine);
  if (!exes.empty()) {
    PathList paths = ExistingPaths(exes, core::setting::kExeLine);
    if (!paths.empty()) features_.EncryptAsExe(window_, paths);
  }
  const std::string decrypts = core::TakeRegString(core::setting::kDenLine);
  if (!decrypts.empty()) {
    PathList paths = ExistingPaths(decrypts, core::setting::kDenLine);
    if (!paths.empty()) {
      // When login fails, the decrypt list is dropped and the scan list stays stored until the
      // next tick.
      if (!EnsureLoggedIn()) return;
      features_.DecryptWithSecureFolder(window_, paths);
    }
  }
  const std::string scans = core::TakeRegString(core::setting::kScanLine);
  if (!scans.empty()) {
    PathList paths = ExistingPaths(scans, core::setting::kScanLine);
    if (!paths.empty()) features_.ScanPaths(window_, paths);
  }
}

bool Switchboard::HandleCommandLineValue(const std::string& value) {
  // Returns true only for command words. A plain path is handled below and returns false, so the
  // path lists still run in the same tick.
  switch (ParseCommandWord(value)) {
    case CommandWord::kNone:
      return false;
    case CommandWord::kUninstall:
      AskUninstall();
      return true;
    case CommandWord::kQuit:
    case CommandWord::kStop:
      Quit();
      return true;
    case CommandWord::kLogin:
      if (state_ == WindowState::kHidden)
        ui::CurrentEventLoop().PostMessage(window_, ui::kMsgShowRequest, 0, 0);
      return true;
    case CommandWord::kSecureFolder:
      PostCommand(cmd::kPageSecureFolder);
      return true;
    case CommandWord::kLogout:
      PostCommand(cmd::kSecureFolderLogout);
      return true;
    case CommandWord::kPassword:
      PostCommand(cmd::kSecureFolderPassword);
      return true;
    case CommandWord::kMove:
      PostCommand(cmd::kSecureFolderMove);
      return true;
    case CommandWord::kAutoLogout:
      PostCommand(cmd::kAutoLogout);
      return true;
    case CommandWord::kUpdate:
      // As the settings panel's update button: the run is not part of this tick.
      PostCommand(cmd::kUpdate);
      return true;
    case CommandWord::kPath:
      break;
  }
  const std::string path = TrimQuotes(value);
  // The value must name a file (path kind 0) shorter than kMaxPath. It opens only when the Secure
  // Folder path is a folder and the user is logged in.
  if (path.size() >= kMaxPath || core::PathKind(path) != 0) {
    core::LogLine("cmdline names no file[%s]", path.c_str());
    return false;
  }
  if (!EnsureLoggedIn()) return false;
  if (core::PathKind(app_.login_record.secure_folder_path) == 1)
    features_.OpenWithSecureFolder(window_, path);
  return false;
}

void Switchboard::AskUninstall() {
  // The flag blocks the close hot key while the question is open.
  confirming_uninstall_ = true;
  const int answer = ui::MessageBox(window_, core::LoadString(kIdsUninstallQuestion),
                                    core::LoadString(core::kIdsQuestion),
                                    ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION | ui::MB_TOPMOST);
  if (answer == ui::IDYES) {
    uninstall_confirmed_ = true;
    // When a user name is set, a failed password check cancels the confirmation. Cancel is posted
    // only when it still holds. The answers No and Cancel change nothing.
    if (app_.login_record.user_name[0] != '\0' && !features_.ConfirmPassword(window_))
      uninstall_confirmed_ = false;
    UnregisterBrowserHelperObject();
    if (uninstall_confirmed_) PostCommand(cmd::kCancel);
  }
  confirming_uninstall_ = false;
}

// --- Messages and commands ---------------------------------------------------------

void Switchboard::OnShowRequest() {
  // A show request toggles the window. A hidden window with a confirmed uninstall asks the
  // question again instead of showing.
  switch (state_) {
    case WindowState::kShown:
      HideMainWindow();
      break;
    case WindowState::kHidden:
      if (uninstall_confirmed_) {
        AskUninstall();
      } else if (!app_.disabled) {
        panel_shown_ = true;
        if (app_.login_record.user_name[0] != '\0' && !EnsureLoggedIn()) break;
        ShowMainWindow();
      }
      break;
    default:
      break;
  }
}

void Switchboard::Quit() {
  // The posted cancel lets OnCancel log out and handle the uninstall before the loop ends.
  PostCommand(cmd::kCancel);
  // A question waiting for its answer runs a modal loop of its own: the
  // loop's quit request ends it with its cancel answer, and ends at once
  // whatever is asked on the way out, so nothing can hold the program.
  ui::CurrentEventLoop().PostQuitMessage(0);
}

void Switchboard::OnCancel() {
  // The Secure Folder is not left open behind the program.
  if (app_.logged_in) {
    features_.Logout();
    OnLoggedOut();
  }
  if (uninstall_confirmed_) {
    features_.RestoreSecureFolder(window_);
    const int answer =
        ui::MessageBox(window_, core::LoadString(kIdsRestartQuestion),
                       core::LoadString(core::kIdsQuestion), ui::MB_YESNO | ui::MB_ICONQUESTION);
    if (answer == ui::IDYES) app_.restart_after_uninstall = true;
  }
  // IDCANCEL is what RunPanel checks before taking over the uninstall flag.
  ui::CurrentEventLoop().EndModal(window_, ui::IDCANCEL);
}

void Switchboard::OnCommand(uint32_t command) {
  switch (command) {
    case cmd::kCancel:
      OnCancel();
      return;
    case cmd::kExit:
      if (state_ == WindowState::kShown) HideMainWindow();
      // Hides first and then posts cancel, so the exit runs on its own message.
      PostCommand(cmd::kCancel);
      return;
    case cmd::kShowRequest:
      ui::CurrentEventLoop().PostMessage(window_, ui::kMsgShowRequest, 0, 0);
      return;
    case cmd::kHide:
      if (state_ == WindowState::kShown) HideMainWindow();
      return;
    case cmd::kHidePanel:
      // Sent, not posted, so the hide is finished before this returns.
      ui::CurrentEventLoop().SendMessage(window_, ui::kWmCommand, cmd::kHide, 0);
      return;
    case cmd::kDisable:
      Disable();
      return;
    case cmd::kEnable:
    case cmd::kEnableButton:
      Enable();
      return;
    case cmd::kUpdateNow: {
      BusyScope busy(app_);
      view_.RunSettingsPanel(kSettingsUpdate);
      return;
    }
    case cmd::kHelp:
    case cmd::kInfoHelp: {
      const platform::OsVersion& os = platform::Machine().os;
      // The older help format is used on the first Win9x release and on NT 4 or earlier.
      const bool old_help = (os.platform_id == platform::kPlatformWin9x && os.minor == 0) ||
                            (os.platform_id == platform::kPlatformNt && os.major <= 4);
      const std::string help = core::InstallPath(old_help ? "kg_Help.hlp" : "kg_Help.chm");
      platform::ShellExecute("open", help, "", "", platform::kSwShowNormal);
      return;
    }
    case cmd::kPageStatus:
    case cmd::kPageScan:
    case cmd::kPageClean:
    case cmd::kPageTools:
      // The page index is the command's offset from kPageStatus. Settings panels and option layers
      // use the same rule from their first command.
      view_.ShowPage(static_cast<int>(command - cmd::kPageStatus));
      return;
    case cmd::kPageSecureFolder:
      view_.ShowPage(4);
      if (EnsureLoggedIn()) features_.OpenSecureFolderInExplorer(window_);
      return;
    case cmd::kPageInfo:
      view_.ShowPage(5);
      return;
    case cmd::kSetting1:
    case cmd::kSetting1 + 1:
    case cmd::kSetting1 + 2:
    case cmd::kSetting1 + 3:
      view_.RunSettingsPanel(static_cast<int>(command - cmd::kSetting1));
      return;
    case cmd::kSetting5:
      view_.RunSettingsPanel(kSettingsIwdl);
      return;
    case cmd::kOptionsLayer1:
    case cmd::kOptionsLayer1 + 1:
    case cmd::kOptionsLayer1 + 2:
    case cmd::kOptionsLayer1 + 3:
    case cmd::kOptionsLayer1 + 4:
    case cmd::kOptionsLayer1 + 5:
      view_.ShowOptionsPage(static_cast<int>(command - cmd::kOptionsLayer1));
      return;
    case cmd::kStatistics:
      ShowStatisticsReport(window_, /*totals=*/false);
      return;
    case cmd::kQuickScan:
      features_.StartQuickScan(window_);
      return;
    case cmd::kFullScan:
      features_.StartFullScan(window_);
      return;
    case cmd::kScanReport:
    case cmd::kScanReportDt:
      features_.OpenScanResults(window_);
      return;
    case cmd::kCleanIe:
    case cmd::kCleanData:
      features_.OpenCleaningDialog(window_, command == cmd::kCleanIe);
      return;
    case cmd::kCleanReport:
    case cmd::kCleanReportDa:
      // The flag is 1 for kCleanReport and 0 for the other report command.
      features_.ShowCleaningReport(window_, command == cmd::kCleanReport ? 1 : 0);
      return;
    case cmd::kToolsDelete:
      features_.OpenSecurelyDeleteList(window_);
      return;
    case cmd::kToolsExe:
      features_.OpenEncryptAsExe(window_);
      return;
    case cmd::kSecureFolderLogout:
      if (app_.logged_in) {
        features_.Logout();
        OnLoggedOut();
      }
      return;
    case cmd::kSecureFolderOpen:
      features_.OpenSecureFolderInExplorer(window_);
      return;
    case cmd::kSecureFolderPassword:
      if (!EnsureLoggedIn()) return;
      PauseForPasswordChange(true);
      features_.ChangeSecureFolderPassword(window_);
      PauseForPasswordChange(false);
      return;
    case cmd::kSecureFolderMove: {
      BusyScope busy(app_);
      if (EnsureLoggedIn()) features_.MoveSecureFolder(window_);
      return;
    }
    case cmd::kAutoLogout:
      if (EnsureLoggedIn()) features_.SetAutoLogout(window_);
      return;
    case cmd::kLogoutHideOn:
    case cmd::kLogoutHideOff:
      app_.hide_launcher_when_logged_out = command == cmd::kLogoutHideOn;
      // Stored as 1 or 0, the same form ReadInt compares against at start-up.
      core::SetIntSetting(core::kSettingsSection, core::setting::kLogoutHide,
                          app_.hide_launcher_when_logged_out);
      return;
    case cmd::kTutorial:
      platform::ShellExecute(
          "open", core::InstallPath("kgtutor.exe"),
          core::InstallPath(std::string(core::kTutorialFolderName) + "\\tutorial.swf"), "",
          platform::kSwShowNormal);
      return;
    case cmd::kAbout:
      features_.ShowAbout(window_);
      return;
    case cmd::kScanTask:
      features_.OpenScanSchedule(window_);
      return;
    case cmd::kUpdate:
    case cmd::kUpdateNowButton:
      features_.OpenAutoUpdate(window_);
      return;
    default:
      break;
  }
  // Commands not matched above are looked up in the switch table; any other command is ignored.
  for (const SwitchRow& row : kSwitches) {
    if (command == row.on_command || command == row.off_command) {
      SwitchOption(command);
      return;
    }
  }
}

// --- Option switches ------------------------------------------------------------------

void Switchboard::SwitchOption(uint32_t command) {
  for (const SwitchRow& row : kSwitches) {
    if (command != row.on_command && command != row.off_command) continue;
    // The off command is the one shown while the feature is off, so receiving it means turning the
    // feature on. Turning it off needs a Yes answer, and any other answer leaves everything
    // unchanged.
    const bool turn_on = command == row.off_command;
    if (!turn_on) {
      const int answer =
          ui::MessageBox(window_, core::LoadString(row.question),
                         core::LoadString(core::kIdsWarning), ui::MB_YESNO | ui::MB_ICONWARNING);
      if (answer != ui::IDYES) return;
    }
    // The setting is saved before the state is applied, so the next start-up sees the new value.
    core::SetIntSetting(core::kSettingsSection, row.setting, turn_on ? 1 : 0);
    switch (row.which) {
      case OptionSwitch::kActiveProtect:
        app_.active_protect = turn_on;
        ApplyProtectionState();
        break;
      case OptionSwitch::kPepg:
        app_.pepg_active = turn_on;
        // Any existing hook is always ended first, so turning the feature on again never leaves
        // two hooks.
        if (app_.pepg_hook_up) {
          features_.PpsUiTerm();
          app_.pepg_hook_up = false;
        }
        if (turn_on) {
          app_.pepg_hook_up = features_.PpsUiInit() != 0;
          if (!app_.pepg_hook_up) core::LogLine("Error initializing IDle DLL -- Aborting");
        }
        break;
      case OptionSwitch::kScanSchedule:
        app_.scheduled_scan = turn_on;
        break;
      case OptionSwitch::kStartupCleaning:
        app_.scheduled_cleaning = turn_on;
        break;
      case OptionSwitch::kIwdl:
        app_.web_protection = turn_on;
        // The website check is always reset. Turning it on registers the helper again and restarts
        // the website timer.
        ResetWebsiteCheck();
        if (turn_on) RegisterBrowserHelper();
        break;
    }
    view_.ShowSwitch(row.which, turn_on);
    return;
  }
}

void Switchboard::RegisterContextMenu(bool enable) { RegisterContextMenuExtension(enable); }

// Registering the helper also starts the website timer; ResetWebsiteCheck stops it again.
void Switchboard::RegisterBrowserHelper() {
  RegisterBrowserHelperObject();
  SetTimer(kTimerWebsite);
}

void Switchboard::ResetWebsiteCheck() {
  ResetWebsiteHandOff();
  KillTimer(kTimerWebsite.id);
}

}  // namespace kst::app
