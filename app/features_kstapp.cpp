/*
 * Connects the Features entry points to the modules this program builds: the scan engine and hook
 * libraries, System Scan, the website database, Computer Cleaning, Securely Delete, Auto-Update
 * and the Secure Folder's packaging job. The shared Application object supplies the flags and
 * schedules read here and receives the installed database versions. The cleaning controller and
 * the update object are made at first use, on the event loop current then. The destructor ends the
 * update, the packaging windows and the Secure Folder worker in that order, before any member is
 * destroyed.
 */
#include "app/features_kstapp.h"

#include "clean/securely_delete.h"
#include "idlehook/idlehook_exports.h"
#include "qsscan/qsscan_exports.h"
#include "scan/active_protect.h"
#include "scan/web_answer.h"
#include "ui/event_loop.h"

namespace kst::app {

// The order of the members matters: secure_folder_ is built before packaging_, which takes its
// worker. The lambda reads the folder only when packaging runs.
KstAppFeatures::KstAppFeatures(Application& app)
    : app_(app),
      secure_folder_(app.login_record),
      packaging_(secure_folder_.worker(), [this] { return secure_folder_.folder(); }),
      scan_(app.busy) {
  // The virus test of System Scan is bound to the scan engine library's ScanOneFile.
  scan_.set_virus_test(scan::VirusTestOf(&::ScanOneFile));
  // The job lambda captures this. The worker must therefore stop before packaging_ is destroyed,
  // and the destructor's body makes sure of that.
  secure_folder_.worker().SetJob(securefolder::kJobPackage,
                                 [this](securefolder::JobParameters& block) { packaging_.Run(block); });
}

// Ends an automatic check still running before the databases go, and a
// running job before the objects it works on.
KstAppFeatures::~KstAppFeatures() {
  updates_.reset();
  packaging_.CloseWindows();
  secure_folder_.worker().Stop();
}

void KstAppFeatures::LoadThreatDatabase() { scan_.database().Load(); }

void KstAppFeatures::LoadWebsiteDatabase() { websites_.Load(); }

void KstAppFeatures::WebsiteAnswerTick() { scan::AnswerWebQuestion(websites_); }

void KstAppFeatures::SecurelyDelete(ui::WindowHandle panel, const PathList& paths) {
  clean::SecurelyDelete(paths, panel);
}

void KstAppFeatures::OpenSecurelyDeleteList(ui::WindowHandle panel) {
  // One window at a time, beside the panel, which keeps working.
  if (securely_delete_ && securely_delete_->open()) return;
  // A window that has been closed is not reopened. Assigning a new object destroys the old one.
  securely_delete_ = std::make_unique<clean::SecurelyDeleteWindow>();
  securely_delete_->Open(ui::CurrentEventLoop());
}

// Only a return of 1 counts as installed. Any other value leaves driver_installed_ false, so
// StartMonitor tries again.
void KstAppFeatures::InstallMonitor() { driver_installed_ = ::InstallMonitor() == 1; }

bool KstAppFeatures::StartMonitor() {
  // A driver that could not be installed at start-up (stopped by a restart,
  // say) is tried again whenever Active Protect is applied.
  if (!driver_installed_) InstallMonitor();
  if (!driver_installed_) return false;
  ::StartMonitor();  // 0 only when a monitor thread runs already
  return true;
}

void KstAppFeatures::StopMonitor() { ::StopMonitor(); }

int KstAppFeatures::PpsUiInit() { return ::PPSUIInit(); }

void KstAppFeatures::PpsUiTerm() { ::PPSUITerm(); }

int KstAppFeatures::IdleUiInit() { return ::IdleUIInit(); }

void KstAppFeatures::IdleUiTerm() { ::IdleUITerm(); }

uint32_t KstAppFeatures::IdleUiGetLastInputTime() {
  return static_cast<uint32_t>(::IdleUIGetLastInputTime());
}

void KstAppFeatures::ShowStartupDialog() {
  scan::StartupSteps steps;
  steps.active_protect = app_.active_protect;
  steps.pepg = app_.pepg_active;
  steps.iwdl = app_.web_protection;
  // The start-up quick scan is on only when scheduled scans are on and the quick schedule's type
  // is kAtStartup. With scheduled_scan true and any other type, it is false.
  steps.quick_scan = app_.scheduled_scan && app_.quick_schedule.scan_type == core::kAtStartup;
  scan_.ShowStartupDialog(steps);
}

void KstAppFeatures::HandleTrackingCookies() {
  scan::HandleTrackingCookiesAtStartup(scan_.database());
}

void KstAppFeatures::ScanPaths(ui::WindowHandle panel, const PathList& paths) {
  scan_.CustomScan(panel, paths);
}

bool KstAppFeatures::QuickScheduleCheck(ui::WindowHandle panel) {
  return scan_.QuickScheduleTick(panel, app_.quick_schedule);
}

bool KstAppFeatures::FullScheduleCheck(ui::WindowHandle panel) {
  return scan_.FullScheduleTick(panel, app_.full_schedule);
}

void KstAppFeatures::ProcessCheck(ui::WindowHandle panel) { scan_.ProcessCheck(panel); }

void KstAppFeatures::StartQuickScan(ui::WindowHandle panel) { scan_.QuickScan(panel); }

void KstAppFeatures::StartSilentQuickScan(ui::WindowHandle panel) { scan_.SilentQuickScan(panel); }

void KstAppFeatures::StartFullScan(ui::WindowHandle panel) {
  scan_.FullScan(panel, /*append=*/false);
}

void KstAppFeatures::OpenScanResults(ui::WindowHandle panel) { scan_.OpenResults(panel); }

void KstAppFeatures::OpenScanSchedule(ui::WindowHandle panel) {
  // The schedules change only when the dialog gives a choice. When it gives nothing, both stay as
  // they were.
  if (auto chosen = scan_.OpenSchedule(panel, {app_.quick_schedule, app_.full_schedule})) {
    app_.quick_schedule = chosen->quick;
    app_.full_schedule = chosen->full;
  }
}

update::AutoUpdate& KstAppFeatures::Updates() {
  // The object is made on the loop that is current at the first call, and later calls reuse it.
  if (!updates_) updates_ = std::make_unique<update::AutoUpdate>(ui::CurrentEventLoop(), update_host_);
  return *updates_;
}

void KstAppFeatures::StartDefinitionsCheck(ui::WindowHandle panel) { Updates().StartCheck(panel); }

void KstAppFeatures::StartUpdateRequest(ui::WindowHandle panel) { Updates().RunRequested(panel); }

void KstAppFeatures::OpenAutoUpdate(ui::WindowHandle panel) {
  // busy stays raised for the whole manual update, so timer work that reads it sees the program as
  // busy.
  BusyScope busy(app_);
  Updates().RunManual(panel);
}

int32_t KstAppFeatures::UpdateHost::InstalledVersion(update::Database db) {
  // Every database other than kThreat maps to web_ver, so the update only reads and writes
  // hack_ver and web_ver.
  return db == update::Database::kThreat ? features_.app_.hack_ver : features_.app_.web_ver;
}

// The conditional yields a reference to the atomic field itself, so the new version is stored
// straight into hack_ver or web_ver.
void KstAppFeatures::UpdateHost::SetInstalledVersion(update::Database db, int32_t version) {
  (db == update::Database::kThreat ? features_.app_.hack_ver : features_.app_.web_ver) = version;
}

// Both databases are reloaded, whichever one the update replaced.
void KstAppFeatures::UpdateHost::ReloadDatabases() {
  features_.LoadThreatDatabase();
  features_.LoadWebsiteDatabase();
}

// The definitions are reloaded through ReloadKGDB, apart from the two database loads above.
void KstAppFeatures::UpdateHost::ReloadDefinitions() { ReloadKGDB(); }

clean::CleaningController& KstAppFeatures::Cleaning() {
  // The controller is made at first use on the current loop and works on the application's
  // cleaning sets.
  if (!cleaning_)
    cleaning_ = std::make_unique<clean::CleaningController>(ui::CurrentEventLoop(), app_.cleaning);
  return *cleaning_;
}

void KstAppFeatures::StartupCleaning(ui::WindowHandle panel) {
  // The application's scheduled_cleaning flag is handed to the controller unchanged.
  Cleaning().StartupCleaning(panel, app_.scheduled_cleaning);
}

void KstAppFeatures::OpenCleaningDialog(ui::WindowHandle panel, bool browser) {
  Cleaning().OpenCleaningDialog(panel, browser);
}

void KstAppFeatures::ShowCleaningReport(ui::WindowHandle panel, int mode) {
  Cleaning().ShowLastItemsCleaned(panel, mode);
}

void KstAppFeatures::StartAnalysis(ui::WindowHandle panel) { Cleaning().OnAnalysisStart(panel); }

void KstAppFeatures::ShowNewItemsReport(ui::WindowHandle panel) {
  Cleaning().OnAnalysisDone(panel);
}

// report_kind is passed through as it came with message 0x478.
void KstAppFeatures::ShowCleanedReport(ui::WindowHandle panel, intptr_t report_kind) {
  Cleaning().OnCleaningDone(panel, report_kind);
}

}  // namespace kst::app
