#include "app/features.h"

#include "app/log.h"
#include "app/setting_names.h"
#include "app/settings_store.h"

namespace kst::app {

void Features::NotAvailable(const char* feature) {
  LogLine("%s is not available in this build", feature);
}

void Features::InstallMonitor() { NotAvailable("The real-time monitor"); }

void Features::StartMonitor() { NotAvailable("The real-time monitor"); }

void Features::StopMonitor() { NotAvailable("The real-time monitor"); }

int Features::PpsUiInit() {
  NotAvailable("Password Entry Protection");
  return 0;
}

void Features::PpsUiTerm() { NotAvailable("Password Entry Protection"); }

int Features::IdleUiInit() {
  NotAvailable("The idle watcher");
  return 0;
}

void Features::IdleUiTerm() { NotAvailable("The idle watcher"); }

uint32_t Features::IdleUiGetLastInputTime() {
  NotAvailable("The idle watcher");
  return 0;
}

void Features::ShowStartupDialog() { NotAvailable("The start-up dialog"); }

void Features::LoadThreatDatabase() { NotAvailable("The threat database"); }

void Features::HandleTrackingCookies() { NotAvailable("Tracking-cookie handling"); }

void Features::LoadWebsiteDatabase() { NotAvailable("The website database"); }

void Features::SecurelyDelete(WindowHandle panel, const PathList& paths) {
  NotAvailable("Securely Delete");
}

void Features::EncryptAsExe(WindowHandle panel, const PathList& paths) {
  NotAvailable("Encrypt As *.exe");
}

void Features::OpenWithSecureFolder(WindowHandle panel, const std::string& path) {
  NotAvailable("The Secure Folder");
}

bool Features::DecryptWithSecureFolder(WindowHandle panel, const PathList& paths) {
  NotAvailable("The Secure Folder");
  return false;
}

void Features::ScanPaths(WindowHandle panel, const PathList& paths) { NotAvailable("System Scan"); }

bool Features::Login(WindowHandle panel) {
  NotAvailable("The Secure Folder login");
  return false;
}

bool Features::ConfirmPassword(WindowHandle panel) {
  NotAvailable("The Secure Folder login");
  return false;
}

void Features::Logout() { NotAvailable("The Secure Folder login"); }

void Features::DropOpenedFiles() { NotAvailable("The Secure Folder"); }

void Features::RestoreSecureFolder(WindowHandle panel) { NotAvailable("The Secure Folder"); }

void Features::ProtectSecureFolderDesktopIni() { NotAvailable("The Secure Folder"); }

void Features::RemoveDesktopLauncher() { NotAvailable("The Secure Folder launcher"); }

void Features::StartupCleaning(WindowHandle panel) { NotAvailable("Computer Cleaning"); }

bool Features::QuickScheduleCheck(WindowHandle panel) {
  NotAvailable("The scan schedule");
  return false;
}

bool Features::FullScheduleCheck(WindowHandle panel) {
  NotAvailable("The scan schedule");
  return false;
}

void Features::SecureFolderHousekeeping(WindowHandle panel) { NotAvailable("The Secure Folder"); }

void Features::ProcessCheck(WindowHandle panel) { NotAvailable("Active Protect"); }

void Features::StartDefinitionsCheck(WindowHandle panel) { NotAvailable("Auto-Update"); }

void Features::WebsiteAnswerTick() {
  if (!TakeRegString(setting::kWebAddressForDll).empty()) NotAvailable("Website checking");
}

bool Features::JobPending() { return false; }

void Features::SetJob(uintptr_t job_code) { NotAvailable("The Secure Folder background worker"); }

void Features::StartBackgroundWorker(WindowHandle panel) {
  NotAvailable("The Secure Folder background worker");
}

void Features::StartUpdateRequest(WindowHandle panel) { NotAvailable("Auto-Update"); }

void Features::StartAnalysis(WindowHandle panel) { NotAvailable("The cleaning analysis"); }

void Features::ShowNewItemsReport(WindowHandle panel) { NotAvailable("Cleaning reports"); }

void Features::ShowCleanedReport(WindowHandle panel, intptr_t report_kind) {
  NotAvailable("Cleaning reports");
}

void Features::OpenSettingsPanel(WindowHandle panel, int mode) {
  NotAvailable("The settings panel");
}

void Features::StartQuickScan(WindowHandle panel) { NotAvailable("System Scan"); }

void Features::StartSilentQuickScan(WindowHandle panel) { NotAvailable("System Scan"); }

void Features::StartFullScan(WindowHandle panel) { NotAvailable("System Scan"); }

void Features::OpenScanResults(WindowHandle panel) { NotAvailable("The scan results window"); }

void Features::OpenCleaningDialog(WindowHandle panel, bool browser) {
  NotAvailable("Computer Cleaning");
}

void Features::CleanWithReport(WindowHandle panel) { NotAvailable("Computer Cleaning"); }

void Features::OpenSecurelyDeleteList(WindowHandle panel) { NotAvailable("Securely Delete"); }

void Features::OpenEncryptAsExe(WindowHandle panel) { NotAvailable("Encrypt As *.exe"); }

void Features::OpenSecureFolderInExplorer(WindowHandle panel) { NotAvailable("The Secure Folder"); }

void Features::OpenScanSchedule(WindowHandle panel) { NotAvailable("The scan schedule"); }

void Features::OpenAutoUpdate(WindowHandle panel) { NotAvailable("Auto-Update"); }

void Features::ShowAbout(WindowHandle panel) { NotAvailable("The about box"); }

}  // namespace kst::app
