#include "app/startup.h"

#include <cstdio>

#include "app/command_line.h"
#include "app/companion_registration.h"
#include "app/install_registration.h"
#include "app/log.h"
#include "app/paths.h"
#include "app/setting_names.h"
#include "app/settings_store.h"
#include "app/statistics.h"
#include "app/string_table.h"
#include "app/uninstall.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/win_error.h"
#include "ui/message_box.h"

namespace kst::app {
namespace {

using platform::RegRoot;

constexpr char kBrowserKey[] = "Software\\Microsoft\\Internet Explorer";
constexpr uint32_t kIdsOnlyAdministrator = 57856;
constexpr uint32_t kIdsOnlyAdministratorCaption = 57857;

int32_t ReadInt(const char* key, int32_t fallback = 0) {
  int32_t value = fallback;
  GetIntSetting(kSettingsSection, key, &value);
  return value;
}

// Scan schedules of userinfo.ini, as decimal integers. A fresh installation
// has a quick scan at start-up and no full-scan schedule.
constexpr int32_t kScheduleAtStartup = 4;
ScanSchedule ReadSchedule(const char* section, int32_t default_type) {
  ScanSchedule schedule;
  schedule.scan_type = default_type;
  const std::string ini = UserInfoIniPath();
  if (ini.empty()) return schedule;
  auto read = [&](const char* key, int32_t fallback = 0) {
    return static_cast<int32_t>(platform::GetProfileInt(ini, section, key, fallback));
  };
  schedule.scan_type = read("SCANTYPE", default_type);
  schedule.day_hour = read("DAYHOUR");
  // The file's key names are swapped: "WEEKDAY" holds the hour, "WEEKHOUR"
  // the day of the week.
  schedule.week_hour = read("WEEKDAY");
  schedule.week_day = read("WEEKHOUR");
  schedule.month_day = read("MONTHDAY");
  return schedule;
}

constexpr const char* kCleaningKeys[9] = {
    setting::kIeCook, setting::kIeHis,   setting::kIeCache, setting::kIeData,  setting::kIeTemp,
    setting::kIeDoc,  setting::kRecycle, setting::kBrowse,  setting::kClnTemp,
};

}  // namespace

const CaptionValue kCaptionValues[16] = {
    {setting::kCtrlMenu1, 57966},   {setting::kCtrlMenu2, 57967},   {setting::kCtrlMenu3, 57968},
    {setting::kCtrlMenu4, 57969},   {setting::kCtrlMenu5, 57970},   {setting::kBhoTitle, 57971},
    {setting::kBhoStaticP3, 57972}, {setting::kBhoStatic1, 57973},  {setting::kBhoRadio1, 57974},
    {setting::kBhoRadio2, 57975},   {setting::kBhoOk, 57976},       {setting::kBhoCancel, 57977},
    {setting::kBhoWarning1, 57978}, {setting::kBhoWarning2, 57979}, {setting::kBhoWarning3, 57980},
    {setting::kBhoWarning4, 57981},
};

KstApp::KstApp(Application& app, Features& features, TrayView* tray_view, PanelView& view)
    : app_(app), features_(features), view_(view), tray_(tray_view) {}

int KstApp::Run(std::string_view command_line) {
  if (StartUp(command_line)) RunPanel();
  Exit();
  return 0;
}

bool KstApp::CheckBrowserKeyAccess() {
  platform::RegKey key;
  const uint32_t error = platform::RegOpenKey(platform::RootKey(RegRoot::kCurrentUser), kBrowserKey,
                                              platform::kKeyAllAccess, &key);
  if (error == 0) return true;
  ui::MessageBox(0, platform::SystemErrorMessage(error), LoadString(kIdsWarning),
                 ui::MB_ICONWARNING | ui::MB_TOPMOST);
  return false;
}

bool KstApp::CheckUninstallRight(std::string_view command_line) {
  if (!IsUninstallWord(command_line)) return true;
  platform::RegKey key;
  if (platform::RegOpenKey(platform::RootKey(RegRoot::kLocalMachine), kBrowserKey,
                           platform::kKeyRead | platform::kKeyWrite, &key) == 0)
    return true;
  ui::MessageBox(0, LoadString(kIdsOnlyAdministrator), LoadString(kIdsOnlyAdministratorCaption),
                 ui::MB_ICONSTOP);
  return false;
}

void KstApp::LoadLanguage() {
  app_.language_loaded = LoadInstalledLanguageLibrary();
  if (!app_.language_loaded) return;
  for (const CaptionValue& caption : kCaptionValues)
    WriteRegString(RegRoot::kCurrentUser, kSettingsKey, caption.value,
                   LoadString(caption.string_id));
}

void KstApp::ReadSwitches() {
  if (ReadInt(setting::kPps) == 1) {
    AddStatistic(setting::kPwdProtect, 1);
    app_.pepg_active = true;
    app_.pepg_hook_up = features_.PpsUiInit() != 0;
    if (!app_.pepg_hook_up) LogLine("Error initializing IDle DLL -- Aborting");
  }
  if (ReadInt(setting::kAutoProc) == 1) {
    app_.active_protect = true;
    AddStatistic(setting::kActProtect, 1);
  }
  app_.scheduled_scan = ReadInt(setting::kStScan) == 1;
  app_.scheduled_cleaning = ReadInt(setting::kStClean) == 1;
  app_.web_protection = ReadInt(setting::kCkrl) == 1;
  for (size_t i = 0; i < app_.cleaning_flags.size(); ++i)
    app_.cleaning_flags[i] = ReadInt(kCleaningKeys[i]);
  app_.full_schedule = ReadSchedule("SCHEDULE", 0);
  app_.quick_schedule = ReadSchedule("QSCHEDULE", kScheduleAtStartup);
}

bool KstApp::StartUp(std::string_view command_line) {
  if (!CheckBrowserKeyAccess()) return false;
  LoadLanguage();
  if (!command_line.empty()) {
    if (!CheckUninstallRight(command_line)) return false;
    WriteRegString(RegRoot::kCurrentUser, kSettingsKey, setting::kCmdLine, command_line);
  }
  app_.instance_mutex = platform::NamedMutex::Create(kInstanceMutexName);
  if (app_.instance_mutex->already_exists() || !app_.instance_mutex->owned()) {
    // The running instance takes the command line from the registry.
    app_.instance_mutex.reset();
    handed_over_ = true;
    return false;
  }
  holds_instance_ = true;
  // The installation folder keeps its own access rights: granting everyone
  // full control would let any user replace the program that runs at log-on.
  app_.startup_command_line = ReadRegString(RegRoot::kCurrentUser, kSettingsKey, setting::kCmdLine);
  LoadLoginRecord(&app_.login_record);
  const std::string skin = InstallPath(kSkinArchiveName);
  if (!skin.empty() && PathKind(skin) == 0)
    platform::SetFileAttributes(skin, platform::kAttrNormal);
  RegisterInstallation();
  app_.hack_ver = ReadInt(setting::kHackVer);
  app_.web_ver = ReadInt(setting::kWebVer);
  app_.shk_ver = ReadInt(setting::kShkVer);
  app_.sweb_ver = ReadInt(setting::kSWebVer);
  WriteStartEntry();
  features_.InstallMonitor();
  const std::string tmp = platform::GetEnvironmentVariable("TMP");
  if (!tmp.empty()) MakePath(tmp.back() == '\\' ? tmp : tmp + "\\");
  ReadSwitches();
  if (ParseCommandWord(app_.startup_command_line) != CommandWord::kUninstall && !app_.disabled)
    features_.ShowStartupDialog();
  StartStatistics(true);
  features_.LoadThreatDatabase();
  features_.HandleTrackingCookies();
  features_.LoadWebsiteDatabase();
  app_.hide_launcher_when_logged_out = ReadInt(setting::kLogoutHide) == 1;
  return true;
}

void KstApp::RunPanel() {
  switchboard_ = std::make_unique<Switchboard>(app_, features_, tray_, view_);
  view_.Report("is running");
  const intptr_t result = switchboard_->Run();
  if (result == ui::IDCANCEL) app_.uninstall_requested = switchboard_->uninstall_confirmed();
  switchboard_.reset();
}

void KstApp::Exit() {
  if (app_.instance_mutex) {
    app_.instance_mutex->Release();
    app_.instance_mutex.reset();
  }
  if (app_.web_protection) ResetWebsiteHandOff();
  if (app_.pepg_active && app_.pepg_hook_up) {
    features_.PpsUiTerm();
    app_.pepg_hook_up = false;
  }
  // A second instance ends here too; what follows belongs to the running one.
  if (!holds_instance_) return;
  const std::string images = InstallPath(kSkinImageFolderName);
  if (!images.empty() && PathKind(images) == 1) DeleteFolderTree(images);
  if (!app_.uninstall_requested) {
    if (app_.language_loaded) {
      for (const CaptionValue& caption : kCaptionValues)
        DeleteRegValue(RegRoot::kCurrentUser, kSettingsKey, caption.value);
      FreeLanguageLibrary();
    }
    view_.Report("has ended");
    return;
  }
  view_.Report("is uninstalling");
  UninstallSuite(app_);
}

}  // namespace kst::app
