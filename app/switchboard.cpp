#include "app/switchboard.h"

#include "app/command_line.h"
#include "app/companion_registration.h"
#include "app/log.h"
#include "app/panel_messages.h"
#include "app/paths.h"
#include "app/setting_names.h"
#include "app/settings_store.h"
#include "app/statistics.h"
#include "app/statistics_dialog.h"
#include "app/string_table.h"
#include "platform/machine.h"
#include "platform/shell.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace kst::app {
namespace {

using platform::RegRoot;

constexpr uint32_t kIdsUninstallQuestion = 57864;
constexpr uint32_t kIdsRestartQuestion = 57965;
constexpr size_t kMaxPath = 260;

// The hand-off lists in poll order after cmdline.
constexpr const char* kHandOffLists[] = {setting::kExeLine, setting::kDelLine, setting::kScanLine,
                                         setting::kDenLine};

// Paths of a hand-off list that exist; the others are logged and dropped.
PathList ExistingPaths(const std::string& value, const char* list_name) {
  PathList paths;
  for (std::string& path : SplitPathList(value)) {
    if (path.size() >= kMaxPath || PathKind(path) < 0) {
      LogLine("%s names no file or folder[%s]", list_name, path.c_str());
      continue;
    }
    paths.push_back(std::move(path));
  }
  return paths;
}

struct SwitchRow {
  uint32_t on_command;   // shown while on; turns the feature off
  uint32_t off_command;  // shown while off; turns it on
  const char* setting;
  uint32_t question;  // asked before turning off
  OptionSwitch which;
};

constexpr SwitchRow kSwitches[] = {
    {cmd::kOnActiveProtect, cmd::kOffActiveProtect, setting::kAutoProc, 57850,
     OptionSwitch::kActiveProtect},
    {cmd::kOnPepg, cmd::kOffPepg, setting::kPps, 57851, OptionSwitch::kPepg},
    {cmd::kOnScanSchedule, cmd::kOffScanSchedule, setting::kStScan, 57852,
     OptionSwitch::kScanSchedule},
    {cmd::kOnStartupCleaning, cmd::kOffStartupCleaning, setting::kStClean, 57854,
     OptionSwitch::kStartupCleaning},
    {cmd::kOnIwdl, cmd::kOffIwdl, setting::kCkrl, 57855, OptionSwitch::kIwdl},
};

}  // namespace

Switchboard::Switchboard(Application& app, Features& features, Tray& tray, PanelView& view)
    : app_(app), features_(features), tray_(tray), view_(view) {}

Switchboard::~Switchboard() {
  if (window_ != 0 && CurrentEventLoop().IsWindow(window_))
    CurrentEventLoop().DestroyWindow(window_);
}

void Switchboard::SetTimer(const PanelTimer& timer) {
  CurrentEventLoop().SetTimer(window_, timer.id, timer.period_ms);
}

void Switchboard::KillTimer(uintptr_t id) { CurrentEventLoop().KillTimer(window_, id); }

void Switchboard::PostCommand(uint32_t command) {
  CurrentEventLoop().PostMessage(window_, kWmCommand, command, 0);
}

WindowHandle Switchboard::Open() {
  if (opened_) return window_;
  opened_ = true;
  window_ = CurrentEventLoop().CreateWindow(
      [this](WindowHandle, uint32_t message, WParam wparam, LParam lparam) {
        return WindowProc(message, wparam, lparam);
      });
  OnOpening();
  return window_;
}

intptr_t Switchboard::Run() {
  Open();
  const intptr_t result = CurrentEventLoop().RunModal(window_);
  window_ = 0;
  return result;
}

void Switchboard::OnOpening() {
  tray_.Create(window_, LoadString(kIdsProductName),
               TrayIconFor(TrayMenuState::kLoggedOut, app_.disabled));
  if (app_.web_protection) {
    RegisterBrowserHelper();
  } else {
    DeleteWebsiteHandOff();
  }
  if (app_.hide_launcher_when_logged_out) features_.RemoveDesktopLauncher();
  view_.ShowPage(0);
  int32_t first_time = 0;
  if (!GetIntSetting(kSettingsSection, setting::kFirstTime, &first_time) || first_time != 1) {
    SetIntSetting(kSettingsSection, setting::kFirstTime, 1);
    CurrentEventLoop().PostMessage(window_, kMsgShowRequest, 0, 0);
  }
  features_.ProtectSecureFolderDesktopIni();
  for (const char* list : kHandOffLists) DeleteRegValue(RegRoot::kCurrentUser, kSettingsKey, list);
  std::string scratch = InstallPath(kScratchFolderName);
  if (!scratch.empty() && PathKind(scratch) == 1) DeleteFolderTree(scratch);
  // Ctrl+Shift+F10 reaches the window as WM_HOTKEY 1001 when the front end
  // can register it.
  SetTimer(kTimerStartupWork);
  SetTimer(kTimerWeeklyReport);
  SetTimer(kTimerHookCounters);
  if (app_.web_protection) SetTimer(kTimerWebsite);
  features_.StartBackgroundWorker(window_);
  if (!app_.disabled) {
    RegisterContextMenu(true);
    SetTimer(kTimerFullSchedule);
    SetTimer(kTimerQuickSchedule);
    SetTimer(kTimerProcessCheck);
  }
  UpdateTray();
  ApplyProtectionState();
  SetTimer(kTimerHandOff);
  SetTimer(kTimerUpdateCheck);
}

LResult Switchboard::WindowProc(uint32_t message, WParam wparam, LParam lparam) {
  switch (message) {
    case kWmTimer:
      OnTimer(wparam);
      return 0;
    case kWmCommand:
      OnCommand(static_cast<uint32_t>(wparam & 0xFFFF));
      return 0;
    case kMsgShowRequest:
      OnShowRequest();
      return 0;
    case kMsgUpdateRequest:
      features_.StartUpdateRequest(window_);
      return 0;
    case kMsgJobHandOver:
      features_.SetJob(wparam);
      return 0;
    case kMsgAnalysisStart:
      features_.StartAnalysis(window_);
      return 0;
    case kMsgAnalysisDone:
      features_.ShowNewItemsReport(window_);
      return 0;
    case kMsgCleaningDone:
      features_.ShowCleanedReport(window_, static_cast<intptr_t>(wparam));
      return 0;
    case kWmHotKey:
      // Once an uninstall is confirmed its own cancel is on the way; a second
      // one would restore the Secure Folder and ask about restarting twice.
      if (wparam == kHotKeyClose && !confirming_uninstall_ && !uninstall_confirmed_)
        PostCommand(cmd::kCancel);
      return 0;
    case kTrayCallbackMessage: {
      const uint32_t command = tray_.OnMouse(static_cast<uint32_t>(lparam),
                                             state_ == WindowState::kShown, app_.disabled, window_);
      if (command != 0) PostCommand(command);
      return 0;
    }
    case kWmDestroy:
      tray_.Remove();
      return 0;
    default:
      return 0;
  }
}

// --- Timers -----------------------------------------------------------------------

void Switchboard::OnTimer(uintptr_t id) {
  switch (id) {
    case kTimerHandOff.id:
      PollHandOff();
      break;
    case kTimerAutoLogout.id:
      if (!IsStillActive()) {
        features_.Logout();
        OnLoggedOut();
      }
      break;
    case kTimerStartupWork.id: {
      if (app_.busy > 0) break;
      KillTimer(id);
      bool any_category = false;
      for (int32_t flag : app_.cleaning_flags) any_category = any_category || flag != 0;
      if (app_.scheduled_cleaning && any_category) {
        BusyScope busy(app_);
        features_.StartupCleaning(window_);
      }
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
      if (app_.scan_permit != 1) break;
      app_.scan_permit = 0;
      const bool keep =
          quick ? features_.QuickScheduleCheck(window_) : features_.FullScheduleCheck(window_);
      app_.scan_permit = 1;
      if (!keep) KillTimer(id);
      break;
    }
    case kTimerHousekeeping.id:
      if (!work_permit_) break;
      work_permit_ = false;
      features_.SecureFolderHousekeeping(window_);
      work_permit_ = true;
      break;
    case kTimerProcessCheck.id:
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
      if (app_.busy > 0) break;
      KillTimer(id);
      features_.StartDefinitionsCheck(window_);
      break;
    case kTimerWebsite.id:
      features_.WebsiteAnswerTick();
      break;
    case kTimerWeeklyReport.id:
      KillTimer(id);
      if (ReportDue()) ShowWeeklyReport();
      break;
    case kTimerHookCounters.id:
      CollectHookCounters();
      break;
    default:
      break;
  }
}

void Switchboard::ShowWeeklyReport() {
  ShowStatisticsReport(window_, /*totals=*/false);
  StartStatistics(false);
  ResetStatistics();
}

// --- Hand-off poll -----------------------------------------------------------------

void Switchboard::PollHandOff() {
  if (app_.busy > 0 || features_.JobPending()) return;
  BusyScope busy(app_);
  HandOffTick();
}

void Switchboard::HandOffTick() {
  const std::string command_line = TakeRegString(setting::kCmdLine);
  if (!command_line.empty() && HandleCommandLineValue(command_line)) return;

  const std::string deletes = TakeRegString(setting::kDelLine);
  if (!deletes.empty()) {
    PathList paths = ExistingPaths(deletes, setting::kDelLine);
    if (!paths.empty()) features_.SecurelyDelete(window_, paths);
  }
  const std::string exes = TakeRegString(setting::kExeLine);
  if (!exes.empty()) {
    PathList paths = ExistingPaths(exes, setting::kExeLine);
    if (!paths.empty()) features_.EncryptAsExe(window_, paths);
  }
  const std::string decrypts = TakeRegString(setting::kDenLine);
  if (!decrypts.empty()) {
    PathList paths = ExistingPaths(decrypts, setting::kDenLine);
    if (!paths.empty()) {
      if (!EnsureLoggedIn()) return;
      features_.DecryptWithSecureFolder(window_, paths);
    }
  }
  const std::string scans = TakeRegString(setting::kScanLine);
  if (!scans.empty()) {
    PathList paths = ExistingPaths(scans, setting::kScanLine);
    if (!paths.empty()) features_.ScanPaths(window_, paths);
  }
}

bool Switchboard::HandleCommandLineValue(const std::string& value) {
  switch (ParseCommandWord(value)) {
    case CommandWord::kNone:
      return false;
    case CommandWord::kUninstall:
      AskUninstall();
      return true;
    case CommandWord::kQuit:
    case CommandWord::kStop:
      PostCommand(cmd::kCancel);
      return true;
    case CommandWord::kLogin:
      if (state_ == WindowState::kHidden)
        CurrentEventLoop().PostMessage(window_, kMsgShowRequest, 0, 0);
      return true;
    case CommandWord::kPath:
      break;
  }
  const std::string path = TrimQuotes(value);
  if (path.size() >= kMaxPath || PathKind(path) != 0) {
    LogLine("cmdline names no file[%s]", path.c_str());
    return false;
  }
  if (!EnsureLoggedIn()) return false;
  if (PathKind(app_.login_record.secure_folder_path) == 1)
    features_.OpenWithSecureFolder(window_, path);
  return false;
}

void Switchboard::AskUninstall() {
  confirming_uninstall_ = true;
  const int answer =
      ui::MessageBox(window_, LoadString(kIdsUninstallQuestion), LoadString(kIdsQuestion),
                     ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION | ui::MB_TOPMOST);
  if (answer == ui::IDYES) {
    uninstall_confirmed_ = true;
    if (app_.login_record.user_name[0] != '\0' && !features_.ConfirmPassword(window_))
      uninstall_confirmed_ = false;
    UnregisterBrowserHelperObject();
    if (uninstall_confirmed_) PostCommand(cmd::kCancel);
  }
  confirming_uninstall_ = false;
}

// --- Messages and commands ---------------------------------------------------------

void Switchboard::OnShowRequest() {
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

void Switchboard::OnCancel() {
  if (uninstall_confirmed_) {
    features_.RestoreSecureFolder(window_);
    const int answer = ui::MessageBox(window_, LoadString(kIdsRestartQuestion),
                                      LoadString(kIdsQuestion), ui::MB_YESNO | ui::MB_ICONQUESTION);
    if (answer == ui::IDYES) app_.restart_after_uninstall = true;
  }
  CurrentEventLoop().EndModal(window_, ui::IDCANCEL);
}

void Switchboard::OnCommand(uint32_t command) {
  switch (command) {
    case cmd::kCancel:
      OnCancel();
      return;
    case cmd::kExit:
      if (state_ == WindowState::kShown) HideMainWindow();
      PostCommand(cmd::kCancel);
      return;
    case cmd::kShowRequest:
      CurrentEventLoop().PostMessage(window_, kMsgShowRequest, 0, 0);
      return;
    case cmd::kHide:
      if (state_ == WindowState::kShown) HideMainWindow();
      return;
    case cmd::kHidePanel:
      CurrentEventLoop().SendMessage(window_, kWmCommand, cmd::kHide, 0);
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
      features_.OpenSettingsPanel(window_, kSettingsUpdate);
      return;
    }
    case cmd::kHelp:
    case cmd::kInfoHelp: {
      const platform::OsVersion& os = platform::Machine().os;
      const bool old_help = (os.platform_id == platform::kPlatformWin9x && os.minor == 0) ||
                            (os.platform_id == platform::kPlatformNt && os.major <= 4);
      const std::string help = InstallPath(old_help ? "kg_Help.hlp" : "kg_Help.chm");
      platform::ShellExecute("open", help, "", "", platform::kSwShowNormal);
      return;
    }
    case cmd::kPageStatus:
    case cmd::kPageScan:
    case cmd::kPageClean:
    case cmd::kPageTools:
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
      features_.OpenSettingsPanel(window_, static_cast<int>(command - cmd::kSetting1));
      return;
    case cmd::kSetting5:
      features_.OpenSettingsPanel(window_, kSettingsIwdl);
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
      features_.CleanWithReport(window_);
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
    case cmd::kLogoutHideOn:
    case cmd::kLogoutHideOff:
      app_.hide_launcher_when_logged_out = command == cmd::kLogoutHideOn;
      SetIntSetting(kSettingsSection, setting::kLogoutHide, app_.hide_launcher_when_logged_out);
      return;
    case cmd::kTutorial:
      platform::ShellExecute("open", InstallPath("kgtutor.exe"),
                             InstallPath(std::string(kTutorialFolderName) + "\\tutorial.swf"), "",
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
    const bool turn_on = command == row.off_command;
    if (!turn_on) {
      const int answer = ui::MessageBox(window_, LoadString(row.question), LoadString(kIdsWarning),
                                        ui::MB_YESNO | ui::MB_ICONWARNING);
      if (answer != ui::IDYES) return;
    }
    SetIntSetting(kSettingsSection, row.setting, turn_on ? 1 : 0);
    switch (row.which) {
      case OptionSwitch::kActiveProtect:
        app_.active_protect = turn_on;
        ApplyProtectionState();
        break;
      case OptionSwitch::kPepg:
        app_.pepg_active = turn_on;
        if (app_.pepg_hook_up) {
          features_.PpsUiTerm();
          app_.pepg_hook_up = false;
        }
        if (turn_on) {
          app_.pepg_hook_up = features_.PpsUiInit() != 0;
          if (!app_.pepg_hook_up) LogLine("Error initializing IDle DLL -- Aborting");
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
        ResetWebsiteCheck();
        if (turn_on) RegisterBrowserHelper();
        break;
    }
    view_.ShowSwitch(row.which, turn_on);
    return;
  }
}

void Switchboard::RegisterContextMenu(bool enable) { RegisterContextMenuExtension(enable); }

void Switchboard::RegisterBrowserHelper() {
  RegisterBrowserHelperObject();
  SetTimer(kTimerWebsite);
}

void Switchboard::ResetWebsiteCheck() {
  ResetWebsiteHandOff();
  KillTimer(kTimerWebsite.id);
}

}  // namespace kst::app
