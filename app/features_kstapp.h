// The program's own feature set: the entry points whose modules are built
// override the "not available" defaults of Features.
#pragma once

#include <memory>

#include "app/application.h"
#include "app/features.h"
#include "clean/cleaning_controller.h"
#include "clean/drop_list_window.h"
#include "clean/securely_delete_window.h"
#include "scan/system_scan.h"
#include "scan/web_database.h"
#include "securefolder/secure_folder.h"
#include "securefolder/sfx_packaging.h"
#include "update/auto_update.h"
#include "update/update_host.h"

namespace kst::app {

class KstAppFeatures : public Features {
 public:
  explicit KstAppFeatures(Application& app);
  ~KstAppFeatures() override;

  void LoadThreatDatabase() override;
  void LoadWebsiteDatabase() override;
  void WebsiteAnswerTick() override;
  void SecurelyDelete(ui::WindowHandle panel, const PathList& paths) override;
  // The tools page's Securely Delete window.
  void OpenSecurelyDeleteList(ui::WindowHandle panel) override;

  // Computer Cleaning.
  void StartupCleaning(ui::WindowHandle panel) override;
  void OpenCleaningDialog(ui::WindowHandle panel, bool browser) override;
  void ShowCleaningReport(ui::WindowHandle panel, int mode) override;
  void StartAnalysis(ui::WindowHandle panel) override;
  void ShowNewItemsReport(ui::WindowHandle panel) override;
  void ShowCleanedReport(ui::WindowHandle panel, intptr_t report_kind) override;

  // qsscan.dll and IdleHook.dll, linked by import.
  void InstallMonitor() override;
  bool StartMonitor() override;
  void StopMonitor() override;
  int PpsUiInit() override;
  void PpsUiTerm() override;
  int IdleUiInit() override;
  void IdleUiTerm() override;
  uint32_t IdleUiGetLastInputTime() override;

  // System Scan and Active Protect's checks.
  void ShowStartupDialog() override;
  void HandleTrackingCookies() override;
  void ScanPaths(ui::WindowHandle panel, const PathList& paths) override;
  bool QuickScheduleCheck(ui::WindowHandle panel) override;
  bool FullScheduleCheck(ui::WindowHandle panel) override;
  void ProcessCheck(ui::WindowHandle panel) override;
  void StartQuickScan(ui::WindowHandle panel) override;
  void StartSilentQuickScan(ui::WindowHandle panel) override;
  void StartFullScan(ui::WindowHandle panel) override;
  void OpenScanResults(ui::WindowHandle panel) override;
  void OpenScanSchedule(ui::WindowHandle panel) override;

  // The Secure Folder (features_secure_folder.cpp).
  void OpenWithSecureFolder(ui::WindowHandle panel, const std::string& path) override;
  bool DecryptWithSecureFolder(ui::WindowHandle panel, const PathList& paths) override;
  bool Login(ui::WindowHandle panel) override;
  bool ConfirmPassword(ui::WindowHandle panel) override;
  void Logout() override;
  void DropOpenedFiles() override;
  void RestoreSecureFolder(ui::WindowHandle panel) override;
  void ProtectSecureFolderDesktopIni() override;
  void RemoveDesktopLauncher() override;
  void ChangeSecureFolderPassword(ui::WindowHandle panel) override;
  void MoveSecureFolder(ui::WindowHandle panel) override;
  void SetAutoLogout(ui::WindowHandle panel) override;
  void SecureFolderHousekeeping(ui::WindowHandle panel) override;
  bool JobPending() override;
  void SetJob(uintptr_t job_code) override;
  void StartBackgroundWorker(ui::WindowHandle panel) override;
  void OpenSecureFolderInExplorer(ui::WindowHandle panel) override;
  // Encrypt As *.exe, from the hand-off and from the tools page's window.
  void EncryptAsExe(ui::WindowHandle panel, const PathList& paths) override;
  void OpenEncryptAsExe(ui::WindowHandle panel) override;
  securefolder::SecureFolder& secure_folder() { return secure_folder_; }

  // Auto-Update: the automatic check (timer 109), the update request it
  // posts (0x469), and the manual update.
  void StartDefinitionsCheck(ui::WindowHandle panel) override;
  void StartUpdateRequest(ui::WindowHandle panel) override;
  void OpenAutoUpdate(ui::WindowHandle panel) override;

 private:
  // What the update needs of the program: the versions of the application
  // object and the reloads of what it replaced.
  class UpdateHost final : public update::UpdateHost {
   public:
    explicit UpdateHost(KstAppFeatures& features) : features_(features) {}
    int32_t InstalledVersion(update::Database db) override;
    void SetInstalledVersion(update::Database db, int32_t version) override;
    void ReloadDatabases() override;
    void ReloadDefinitions() override;

   private:
    KstAppFeatures& features_;
  };
  // Made at first use, on the loop in force by then.
  update::AutoUpdate& Updates();

  Application& app_;
  securefolder::SecureFolder secure_folder_;
  // Runs as job 2 of the Secure Folder's worker, which is stopped before
  // this goes.
  securefolder::SfxPackaging packaging_;
  std::unique_ptr<clean::DropListWindow> sfx_list_;
  scan::SystemScan scan_;
  scan::WebDatabase websites_;
  // The driver service runs: InstallMonitor succeeded.
  bool driver_installed_ = false;
  // Made on the loop thread when first needed.
  std::unique_ptr<clean::CleaningController> cleaning_;
  clean::CleaningController& Cleaning();
  std::unique_ptr<clean::SecurelyDeleteWindow> securely_delete_;
  UpdateHost update_host_{*this};
  std::unique_ptr<update::AutoUpdate> updates_;
};

}  // namespace kst::app
