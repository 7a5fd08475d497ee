// The entry points by which the start-up and the panel's switchboard reach
// the feature modules (cleaning, scans, Secure Folder, update, the companion
// libraries).
//
// Features: every entry point of the base class only logs that the feature is
// not available in this build, so nothing pretends to work. The program's
// own set (KstAppFeatures, features_kstapp.cpp) overrides the entry points
// whose modules are built; tests override them to observe the switchboard.
// All calls come on the loop thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/event_loop.h"

namespace kst::app {

using PathList = std::vector<std::string>;

class Features {
 public:
  virtual ~Features() = default;

  // Scan engine library (QSScan).
  virtual void InstallMonitor();
  // True when the monitor runs afterwards (its driver installed and serving).
  virtual bool StartMonitor();
  virtual void StopMonitor();

  // Hook library (IdleHook): 1 on success, 0 when the hook is not up.
  virtual int PpsUiInit();
  virtual void PpsUiTerm();
  virtual int IdleUiInit();
  virtual void IdleUiTerm();
  // Tick count of the newest input anywhere.
  virtual uint32_t IdleUiGetLastInputTime();

  // Start-up.
  virtual void ShowStartupDialog();  // modal, its start-up state
  virtual void LoadThreatDatabase();
  virtual void HandleTrackingCookies();
  virtual void LoadWebsiteDatabase();

  // Hand-off work of timer 100.
  virtual void SecurelyDelete(ui::WindowHandle panel, const PathList& paths);
  virtual void EncryptAsExe(ui::WindowHandle panel, const PathList& paths);
  // Opens a .vxf file through the Secure Folder of a logged-in user.
  virtual void OpenWithSecureFolder(ui::WindowHandle panel, const std::string& path);
  // Logs in when needed and decrypts; false when the login did not succeed.
  virtual bool DecryptWithSecureFolder(ui::WindowHandle panel, const PathList& paths);
  virtual void ScanPaths(ui::WindowHandle panel, const PathList& paths);

  // Login (the Secure Folder login dialog). True when a user is logged in
  // afterwards.
  virtual bool Login(ui::WindowHandle panel);
  // Asks for the login password without logging in; true when it was right.
  virtual bool ConfirmPassword(ui::WindowHandle panel);
  virtual void Logout();
  // Drops every opened-file entry of the Secure Folder.
  virtual void DropOpenedFiles();
  // Decrypts the Secure Folder's files back before an uninstall.
  virtual void RestoreSecureFolder(ui::WindowHandle panel);
  virtual void ProtectSecureFolderDesktopIni();
  virtual void RemoveDesktopLauncher();
  // The Secure Folder page's settings: the password, the folder's drive and
  // the auto-logout minutes (a logged-in user's).
  virtual void ChangeSecureFolderPassword(ui::WindowHandle panel);
  virtual void MoveSecureFolder(ui::WindowHandle panel);
  virtual void SetAutoLogout(ui::WindowHandle panel);

  // Timer duties.
  virtual void StartupCleaning(ui::WindowHandle panel);
  // Timers 106 and 114; false when no schedule is set, which stops the timer.
  virtual bool QuickScheduleCheck(ui::WindowHandle panel);
  virtual bool FullScheduleCheck(ui::WindowHandle panel);
  virtual void SecureFolderHousekeeping(ui::WindowHandle panel);  // timer 107
  virtual void ProcessCheck(ui::WindowHandle panel);              // timer 108
  virtual void StartDefinitionsCheck(ui::WindowHandle panel);     // timer 109
  // Timer 115: answers the address the browser add-on posted in wadformdll.
  virtual void WebsiteAnswerTick();
  // True when a Secure Folder background job is pending.
  virtual bool JobPending();
  virtual void SetJob(uintptr_t job_code);
  virtual void StartBackgroundWorker(ui::WindowHandle panel);

  // Messages of workers.
  virtual void StartUpdateRequest(ui::WindowHandle panel);                       // 0x469
  virtual void StartAnalysis(ui::WindowHandle panel);                            // 0x46B
  virtual void ShowNewItemsReport(ui::WindowHandle panel);                       // 0x46C
  virtual void ShowCleanedReport(ui::WindowHandle panel, intptr_t report_kind);  // 0x478

  // Page commands whose dialogs belong to other modules.
  virtual void StartQuickScan(ui::WindowHandle panel);
  // The quick scan without its dialog: a result window only when something
  // was found (enabling the suite with a quick scan at start-up).
  virtual void StartSilentQuickScan(ui::WindowHandle panel);
  virtual void StartFullScan(ui::WindowHandle panel);
  virtual void OpenScanResults(ui::WindowHandle panel);
  virtual void OpenCleaningDialog(ui::WindowHandle panel, bool browser);
  // The report buttons of the cleaning page: Last Items Cleaned for the
  // browser (mode 1) or Windows (mode 0).
  virtual void ShowCleaningReport(ui::WindowHandle panel, int mode);
  virtual void OpenSecurelyDeleteList(ui::WindowHandle panel);
  virtual void OpenEncryptAsExe(ui::WindowHandle panel);
  virtual void OpenSecureFolderInExplorer(ui::WindowHandle panel);
  virtual void OpenScanSchedule(ui::WindowHandle panel);
  virtual void OpenAutoUpdate(ui::WindowHandle panel);
  virtual void ShowAbout(ui::WindowHandle panel);

 protected:
  // Logs "<feature> is not available in this build".
  static void NotAvailable(const char* feature);
};

}  // namespace kst::app
