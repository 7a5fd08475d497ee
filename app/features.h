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

#include "app/event_loop.h"

namespace kst::app {

using PathList = std::vector<std::string>;

class Features {
 public:
  virtual ~Features() = default;

  // Scan engine library (QSScan).
  virtual void InstallMonitor();
  virtual void StartMonitor();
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
  virtual void SecurelyDelete(WindowHandle panel, const PathList& paths);
  virtual void EncryptAsExe(WindowHandle panel, const PathList& paths);
  // Opens a .vxf file through the Secure Folder of a logged-in user.
  virtual void OpenWithSecureFolder(WindowHandle panel, const std::string& path);
  // Logs in when needed and decrypts; false when the login did not succeed.
  virtual bool DecryptWithSecureFolder(WindowHandle panel, const PathList& paths);
  virtual void ScanPaths(WindowHandle panel, const PathList& paths);

  // Login (the Secure Folder login dialog). True when a user is logged in
  // afterwards.
  virtual bool Login(WindowHandle panel);
  // Asks for the login password without logging in; true when it was right.
  virtual bool ConfirmPassword(WindowHandle panel);
  virtual void Logout();
  // Drops every opened-file entry of the Secure Folder.
  virtual void DropOpenedFiles();
  // Decrypts the Secure Folder's files back before an uninstall.
  virtual void RestoreSecureFolder(WindowHandle panel);
  virtual void ProtectSecureFolderDesktopIni();
  virtual void RemoveDesktopLauncher();

  // Timer duties.
  virtual void StartupCleaning(WindowHandle panel);
  // Timers 106 and 114; false when no schedule is set, which stops the timer.
  virtual bool QuickScheduleCheck(WindowHandle panel);
  virtual bool FullScheduleCheck(WindowHandle panel);
  virtual void SecureFolderHousekeeping(WindowHandle panel);  // timer 107
  virtual void ProcessCheck(WindowHandle panel);              // timer 108
  virtual void StartDefinitionsCheck(WindowHandle panel);     // timer 109
  // Timer 115: answers the address the browser add-on posted in wadformdll.
  virtual void WebsiteAnswerTick();
  // True when a Secure Folder background job is pending.
  virtual bool JobPending();
  virtual void SetJob(uintptr_t job_code);
  virtual void StartBackgroundWorker(WindowHandle panel);

  // Messages of workers.
  virtual void StartUpdateRequest(WindowHandle panel);                       // 0x469
  virtual void StartAnalysis(WindowHandle panel);                            // 0x46B
  virtual void ShowNewItemsReport(WindowHandle panel);                       // 0x46C
  virtual void ShowCleanedReport(WindowHandle panel, intptr_t report_kind);  // 0x478

  // Page commands whose dialogs belong to other modules.
  virtual void OpenSettingsPanel(WindowHandle panel, int mode);
  virtual void StartQuickScan(WindowHandle panel);
  // The quick scan without its dialog: a result window only when something
  // was found (enabling the suite with a quick scan at start-up).
  virtual void StartSilentQuickScan(WindowHandle panel);
  virtual void StartFullScan(WindowHandle panel);
  virtual void OpenScanResults(WindowHandle panel);
  virtual void OpenCleaningDialog(WindowHandle panel, bool browser);
  virtual void CleanWithReport(WindowHandle panel);
  virtual void OpenSecurelyDeleteList(WindowHandle panel);
  virtual void OpenEncryptAsExe(WindowHandle panel);
  virtual void OpenSecureFolderInExplorer(WindowHandle panel);
  virtual void OpenScanSchedule(WindowHandle panel);
  virtual void OpenAutoUpdate(WindowHandle panel);
  virtual void ShowAbout(WindowHandle panel);

 protected:
  // Logs "<feature> is not available in this build".
  static void NotAvailable(const char* feature);
};

}  // namespace kst::app
