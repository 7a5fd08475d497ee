/*
 * Gives the base class Features its bodies. Each entry point writes one log line through
 * NotAvailable naming its feature. Where a value is returned, it is the one that means nothing
 * happened: false or 0. No state is kept, so the calls may come in any order and any number of
 * times, and every parameter is ignored. WebsiteAnswerTick and JobPending work differently: the
 * first logs only when an address was posted, and the second returns false without logging.
 */
#include "app/features.h"

#include "core/log.h"
#include "core/setting_names.h"
#include "core/settings_store.h"

namespace kst::app {

void Features::NotAvailable(const char* feature) {
  // The feature name is passed as an argument to a fixed "%s" format, so a percent sign in a name
  // is printed and not read as a directive.
  core::LogLine("%s is not available in this build", feature);
}

void Features::InstallMonitor() { NotAvailable("The real-time monitor"); }

bool Features::StartMonitor() {
  NotAvailable("The real-time monitor");
  // False tells callers that no monitor runs afterwards.
  return false;
}

void Features::StopMonitor() { NotAvailable("The real-time monitor"); }

int Features::PpsUiInit() {
  NotAvailable("Password Entry Protection");
  // 0 is the documented "hook not up" result, so callers see Password Entry Protection as
  // inactive.
  return 0;
}

void Features::PpsUiTerm() { NotAvailable("Password Entry Protection"); }

int Features::IdleUiInit() {
  NotAvailable("The idle watcher");
  // The same "hook not up" result is returned for the idle watcher.
  return 0;
}

void Features::IdleUiTerm() { NotAvailable("The idle watcher"); }

uint32_t Features::IdleUiGetLastInputTime() {
  NotAvailable("The idle watcher");
  // The newest input is reported as tick 0.
  return 0;
}

void Features::ShowStartupDialog() { NotAvailable("The start-up dialog"); }

void Features::LoadThreatDatabase() { NotAvailable("The threat database"); }

void Features::HandleTrackingCookies() { NotAvailable("Tracking-cookie handling"); }

void Features::LoadWebsiteDatabase() { NotAvailable("The website database"); }

void Features::SecurelyDelete(ui::WindowHandle panel, const PathList& paths) {
  NotAvailable("Securely Delete");
}

void Features::EncryptAsExe(ui::WindowHandle panel, const PathList& paths) {
  NotAvailable("Encrypt As *.exe");
}

void Features::OpenWithSecureFolder(ui::WindowHandle panel, const std::string& path) {
  NotAvailable("The Secure Folder");
}

bool Features::DecryptWithSecureFolder(ui::WindowHandle panel, const PathList& paths) {
  NotAvailable("The Secure Folder");
  // False reports a login that did not succeed, so callers treat the files as not decrypted.
  return false;
}

void Features::ScanPaths(ui::WindowHandle panel, const PathList& paths) {
  NotAvailable("System Scan");
}

bool Features::Login(ui::WindowHandle panel) {
  NotAvailable("The Secure Folder login");
  // False means no user is logged in afterwards, whatever the panel state was before.
  return false;
}

bool Features::ConfirmPassword(ui::WindowHandle panel) {
  NotAvailable("The Secure Folder login");
  // False means the password is treated as not confirmed.
  return false;
}

void Features::Logout() { NotAvailable("The Secure Folder login"); }

void Features::DropOpenedFiles() { NotAvailable("The Secure Folder"); }

void Features::RestoreSecureFolder(ui::WindowHandle panel) { NotAvailable("The Secure Folder"); }

void Features::ProtectSecureFolderDesktopIni() { NotAvailable("The Secure Folder"); }

void Features::RemoveDesktopLauncher() { NotAvailable("The Secure Folder launcher"); }

void Features::ChangeSecureFolderPassword(ui::WindowHandle panel) {
  NotAvailable("The Secure Folder");
}

void Features::MoveSecureFolder(ui::WindowHandle panel) { NotAvailable("The Secure Folder"); }

void Features::SetAutoLogout(ui::WindowHandle panel) { NotAvailable("The auto-logout"); }

void Features::StartupCleaning(ui::WindowHandle panel) { NotAvailable("Computer Cleaning"); }

bool Features::QuickScheduleCheck(ui::WindowHandle panel) {
  NotAvailable("The scan schedule");
  // False is the "no schedule" answer, which makes the caller stop this schedule's timer after the
  // one log line.
  return false;
}

bool Features::FullScheduleCheck(ui::WindowHandle panel) {
  NotAvailable("The scan schedule");
  // This is the same "no schedule" answer for the other schedule's timer.
  return false;
}

void Features::SecureFolderHousekeeping(ui::WindowHandle panel) {
  NotAvailable("The Secure Folder");
}

void Features::ProcessCheck(ui::WindowHandle panel) { NotAvailable("Active Protect"); }

void Features::StartDefinitionsCheck(ui::WindowHandle panel) { NotAvailable("Auto-Update"); }

void Features::WebsiteAnswerTick() {
  // The value named for the browser add-on is fetched on each tick of timer 115. A line is logged
  // only when an address had been posted, so an idle timer writes nothing.
  if (!core::TakeRegString(core::setting::kWebAddressForDll).empty())
    NotAvailable("Website checking");
}

// No log line is written here. The base class simply never reports a pending job.
bool Features::JobPending() { return false; }

// The job code is ignored, and no job is stored.
void Features::SetJob(uintptr_t job_code) { NotAvailable("The Secure Folder background worker"); }

void Features::StartBackgroundWorker(ui::WindowHandle panel) {
  NotAvailable("The Secure Folder background worker");
}

void Features::StartUpdateRequest(ui::WindowHandle panel) { NotAvailable("Auto-Update"); }

void Features::StartAnalysis(ui::WindowHandle panel) { NotAvailable("The cleaning analysis"); }

void Features::ShowNewItemsReport(ui::WindowHandle panel) { NotAvailable("Cleaning reports"); }

void Features::ShowCleanedReport(ui::WindowHandle panel, intptr_t report_kind) {
  // report_kind is ignored, so every kind of report gives the same line.
  NotAvailable("Cleaning reports");
}

void Features::StartQuickScan(ui::WindowHandle panel) { NotAvailable("System Scan"); }

void Features::StartSilentQuickScan(ui::WindowHandle panel) { NotAvailable("System Scan"); }

void Features::StartFullScan(ui::WindowHandle panel) { NotAvailable("System Scan"); }

void Features::OpenScanResults(ui::WindowHandle panel) { NotAvailable("The scan results window"); }

void Features::OpenCleaningDialog(ui::WindowHandle panel, bool browser) {
  // The browser flag is ignored, so the browser and Windows dialogs both log "Computer Cleaning".
  NotAvailable("Computer Cleaning");
}

void Features::ShowCleaningReport(ui::WindowHandle panel, int mode) {
  // Both modes, browser (1) and Windows (0), log the same line.
  NotAvailable("Cleaning reports");
}

void Features::OpenSecurelyDeleteList(ui::WindowHandle panel) { NotAvailable("Securely Delete"); }

void Features::OpenEncryptAsExe(ui::WindowHandle panel) { NotAvailable("Encrypt As *.exe"); }

void Features::OpenSecureFolderInExplorer(ui::WindowHandle panel) {
  NotAvailable("The Secure Folder");
}

void Features::OpenScanSchedule(ui::WindowHandle panel) { NotAvailable("The scan schedule"); }

void Features::OpenAutoUpdate(ui::WindowHandle panel) { NotAvailable("Auto-Update"); }

void Features::ShowAbout(ui::WindowHandle panel) { NotAvailable("The about box"); }

}  // namespace kst::app
