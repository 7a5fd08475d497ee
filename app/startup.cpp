/*
 * Drives the program's life in a fixed order, sharing all state through the Application object.
 * Run always calls StartUp, then calls RunPanel only if StartUp succeeded, and always calls Exit
 * last. StartUp tests registry access, loads the language, saves the command line and takes the
 * single-instance mutex. After that it reads switches and versions and starts the features.
 * RunPanel runs a Switchboard modally and picks up its uninstall answer. Exit undoes what start-up
 * set up, and for the instance that held the mutex it either removes the language values or runs
 * the uninstall.
 */
#include "app/startup.h"

#include <cstdio>

#include "app/command_line.h"
#include "app/companion_registration.h"
#include "app/install_registration.h"
#include "app/quit_request.h"
#include "app/uninstall.h"
#include "clean/cleaning_set.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/scan_schedule.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "core/statistics.h"
#include "core/string_table.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/win_error.h"
#include "ui/message_box.h"

namespace kst::app {
namespace {

using platform::RegRoot;

// Opened under the current user with full access as the start-up test, and under the local machine
// with read and write as the uninstall-right test.
constexpr char kBrowserKey[] = "Software\\Microsoft\\Internet Explorer";
// String numbers passed to core::LoadString for the refusal message and its caption.
constexpr uint32_t kIdsOnlyAdministrator = 57856;
constexpr uint32_t kIdsOnlyAdministratorCaption = 57857;

// Starts from the fallback, so the fallback is returned unless GetIntSetting writes a value.
int32_t ReadInt(const char* key, int32_t fallback = 0) {
  int32_t value = fallback;
  core::GetIntSetting(core::kSettingsSection, key, &value);
  return value;
}


}  // namespace

// Sixteen caption values, each paired with a string number. LoadLanguage writes the translated
// text under the settings key. Exit deletes the values again unless an uninstall takes over.
const CaptionValue kCaptionValues[16] = {
    {core::setting::kCtrlMenu1, 57966},   {core::setting::kCtrlMenu2, 57967},
    {core::setting::kCtrlMenu3, 57968},   {core::setting::kCtrlMenu4, 57969},
    {core::setting::kCtrlMenu5, 57970},   {core::setting::kBhoTitle, 57971},
    {core::setting::kBhoStaticP3, 57972}, {core::setting::kBhoStatic1, 57973},
    {core::setting::kBhoRadio1, 57974},   {core::setting::kBhoRadio2, 57975},
    {core::setting::kBhoOk, 57976},       {core::setting::kBhoCancel, 57977},
    {core::setting::kBhoWarning1, 57978}, {core::setting::kBhoWarning2, 57979},
    {core::setting::kBhoWarning3, 57980}, {core::setting::kBhoWarning4, 57981},
};

// Tray is built from the tray view pointer; the other members only hold references.
KstApp::KstApp(Application& app, Features& features, TrayView* tray_view, PanelView& view)
    : app_(app), features_(features), view_(view), tray_(tray_view) {}

// Exit runs even when StartUp returns false, so a handed-over second instance still releases its
// mutex handle and hooks. The exit code is always 0.
int KstApp::Run(std::string_view command_line) {
  if (StartUp(command_line)) RunPanel();
  Exit();
  return 0;
}

// Any non-zero open error is shown as the system's text for that error, and start-up stops.
bool KstApp::CheckBrowserKeyAccess() {
  platform::RegKey key;
  const uint32_t error = platform::RegOpenKey(platform::RootKey(RegRoot::kCurrentUser), kBrowserKey,
                                              platform::kKeyAllAccess, &key);
  if (error == 0) return true;
  ui::MessageBox(0, platform::SystemErrorMessage(error), core::LoadString(core::kIdsWarning),
                 ui::MB_ICONWARNING | ui::MB_TOPMOST);
  return false;
}

// The test only applies to an uninstall command. Write access to the machine-wide key is used as
// the sign of administrator rights.
bool KstApp::CheckUninstallRight(std::string_view command_line) {
  if (!IsUninstallWord(command_line)) return true;
  platform::RegKey key;
  if (platform::RegOpenKey(platform::RootKey(RegRoot::kLocalMachine), kBrowserKey,
                           platform::kKeyRead | platform::kKeyWrite, &key) == 0)
    return true;
  ui::MessageBox(0, core::LoadString(kIdsOnlyAdministrator),
                 core::LoadString(kIdsOnlyAdministratorCaption), ui::MB_ICONSTOP);
  return false;
}

// The values are written only when the library loaded. language_loaded later tells Exit whether
// there is anything to delete.
void KstApp::LoadLanguage() {
  app_.language_loaded = core::LoadInstalledLanguageLibrary();
  if (!app_.language_loaded) return;
  for (const CaptionValue& caption : kCaptionValues)
    core::WriteRegString(RegRoot::kCurrentUser, core::kSettingsKey, caption.value,
                         core::LoadString(caption.string_id));
}

// Each switch counts as on only when its stored value is exactly 1; a missing value reads as 0.
// When the password-entry feature is on, start-up adds 1 to its statistic, and a failed hook
// set-up is logged while pepg_active stays true.
void KstApp::ReadSwitches() {
  if (ReadInt(core::setting::kPps) == 1) {
    core::AddStatistic(core::setting::kPwdProtect, 1);
    app_.pepg_active = true;
    app_.pepg_hook_up = features_.PpsUiInit() != 0;
    if (!app_.pepg_hook_up) core::LogLine("Error initializing IDle DLL -- Aborting");
  }
  if (ReadInt(core::setting::kAutoProc) == 1) {
    app_.active_protect = true;
    core::AddStatistic(core::setting::kActProtect, 1);
  }
  app_.scheduled_scan = ReadInt(core::setting::kStScan) == 1;
  app_.scheduled_cleaning = ReadInt(core::setting::kStClean) == 1;
  app_.web_protection = ReadInt(core::setting::kCkrl) == 1;
  clean::LoadCleaningSets(&app_.cleaning);
  const core::ScanSchedules schedules = core::ReadScanSchedules();
  app_.full_schedule = schedules.full;
  app_.quick_schedule = schedules.quick;
}

// The command line is stored before the mutex test on purpose. That way a second instance has
// already left it in the registry for the running one before it quits.
bool KstApp::StartUp(std::string_view command_line) {
  if (!CheckBrowserKeyAccess()) return false;
  LoadLanguage();
  if (!command_line.empty()) {
    if (!CheckUninstallRight(command_line)) return false;
    core::WriteRegString(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kCmdLine,
                         command_line);
  }
  app_.instance_mutex = platform::NamedMutex::Create(kInstanceMutexName);
  // Both an existing mutex and a mutex not owned count as another instance running.
  if (app_.instance_mutex->already_exists() || !app_.instance_mutex->owned()) {
    // The running instance takes the command line from the registry.
    app_.instance_mutex.reset();
    handed_over_ = true;
    return false;
  }
  // Marks this process as the running instance so that Exit carries out the full shutdown.
  holds_instance_ = true;
  StartTakingQuitRequests();
  // The installation folder keeps its own access rights: granting everyone
  // full control would let any user replace the program that runs at log-on.
  app_.startup_command_line =
      core::ReadRegString(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kCmdLine);
  core::LoadLoginRecord(&app_.login_record);
  const std::string skin = core::InstallPath(core::kSkinArchiveName);
  // Only runs when the path kind is 0, which is taken here as a file.
  if (!skin.empty() && core::PathKind(skin) == 0)
    platform::SetFileAttributes(skin, platform::kAttrNormal);
  RegisterInstallation();
  app_.hack_ver = ReadInt(core::setting::kHackVer);
  app_.web_ver = ReadInt(core::setting::kWebVer);
  app_.shk_ver = ReadInt(core::setting::kShkVer);
  app_.sweb_ver = ReadInt(core::setting::kSWebVer);
  WriteStartEntry();
  features_.InstallMonitor();
  const std::string tmp = platform::GetEnvironmentVariable("TMP");
  // Makes sure the TMP folder exists, appending a separator when one is missing: "C:\Temp" becomes
  // "C:\Temp\".
  if (!tmp.empty()) core::MakePath(tmp.back() == '\\' ? tmp : tmp + "\\");
  ReadSwitches();
  // The start-up dialog is skipped for an uninstall command and while the program is disabled.
  if (ParseCommandWord(app_.startup_command_line) != CommandWord::kUninstall && !app_.disabled)
    features_.ShowStartupDialog();
  core::StartStatistics(true);
  features_.LoadThreatDatabase();
  features_.HandleTrackingCookies();
  features_.LoadWebsiteDatabase();
  app_.hide_launcher_when_logged_out = ReadInt(core::setting::kLogoutHide) == 1;
  return true;
}

// Run is entered only after Open. When the loop ends with IDCANCEL, the uninstall flag set in the
// Switchboard becomes the application's. The Switchboard is destroyed before Exit.
void KstApp::RunPanel() {
  switchboard_ = std::make_unique<Switchboard>(app_, features_, tray_, view_);
  // Said once the opening is done: from then on hand-off values are taken,
  // not cleared as leftovers of an earlier run.
  switchboard_->Open();
  view_.Report("is running");
  const intptr_t result = switchboard_->Run();
  if (result == ui::IDCANCEL) app_.uninstall_requested = switchboard_->uninstall_confirmed();
  switchboard_.reset();
}

// Handle and hook cleanup comes first because both kinds of instance need it.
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
  const std::string images = core::InstallPath(core::kSkinImageFolderName);
  // Only deleted when the path kind is 1, which is taken as a folder.
  if (!images.empty() && core::PathKind(images) == 1) core::DeleteFolderTree(images);
  // Without an uninstall, the caption values and the language library are dropped; with one,
  // UninstallSuite does the teardown instead.
  if (!app_.uninstall_requested) {
    if (app_.language_loaded) {
      for (const CaptionValue& caption : kCaptionValues)
        core::DeleteRegValue(RegRoot::kCurrentUser, core::kSettingsKey, caption.value);
      core::FreeLanguageLibrary();
    }
    view_.Report("has ended");
    StopTakingQuitRequests();
    return;
  }
  view_.Report("is uninstalling");
  UninstallSuite(app_);
  StopTakingQuitRequests();
}

}  // namespace kst::app
