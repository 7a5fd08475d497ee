// The program's Secure Folder entry points: the panel's switchboard reaches
// the Secure Folder module through these.
#include "app/features_kstapp.h"
#include "securefolder/secure_folder_dialogs.h"
#include "securefolder/sfx_dialogs.h"
#include "ui/event_loop.h"

namespace kst::app {

void KstAppFeatures::OpenWithSecureFolder(ui::WindowHandle panel, const std::string& path) {
  securefolder::OpenVxf(secure_folder_, panel, path);
}

bool KstAppFeatures::DecryptWithSecureFolder(ui::WindowHandle panel, const PathList& paths) {
  // When the Secure Folder is not logged in, this returns false without touching the paths; true
  // is returned whatever DecryptPaths then does.
  if (!secure_folder_.logged_in()) return false;
  securefolder::DecryptPaths(secure_folder_, panel, paths);
  return true;
}

// The result tells Switchboard::EnsureLoggedIn whether to go on to OnLoggedIn.
bool KstAppFeatures::Login(ui::WindowHandle panel) { return secure_folder_.Login(panel); }

bool KstAppFeatures::ConfirmPassword(ui::WindowHandle panel) {
  return securefolder::RunUninstallDialog(secure_folder_, panel);
}

void KstAppFeatures::Logout() { secure_folder_.Logout(); }

// Called by HideMainWindow after the panel is hidden and before the login record is saved.
void KstAppFeatures::DropOpenedFiles() { secure_folder_.opened_files().Prune(true); }

void KstAppFeatures::RestoreSecureFolder(ui::WindowHandle panel) {
  securefolder::ReleaseForUninstall(secure_folder_, panel);
}

void KstAppFeatures::ProtectSecureFolderDesktopIni() { secure_folder_.ProtectWhileLoggedOut(); }

void KstAppFeatures::RemoveDesktopLauncher() { secure_folder_.RemoveDesktopLauncher(); }

void KstAppFeatures::ChangeSecureFolderPassword(ui::WindowHandle panel) {
  securefolder::RunPasswordChange(secure_folder_, panel);
}

void KstAppFeatures::MoveSecureFolder(ui::WindowHandle panel) {
  securefolder::RunFolderMove(secure_folder_, panel);
}

void KstAppFeatures::SetAutoLogout(ui::WindowHandle panel) {
  securefolder::RunIdleMinutesDialog(secure_folder_, panel);
}

void KstAppFeatures::SecureFolderHousekeeping(ui::WindowHandle panel) {
  secure_folder_.Housekeeping();
}

// Switchboard::IsStillActive relies on this to hold back the auto logout while a job is still
// running.
bool KstAppFeatures::JobPending() { return secure_folder_.worker().pending(); }

void KstAppFeatures::SetJob(uintptr_t job_code) {
  // Packaging checks once more that the worker is free before it takes it.
  if (job_code == securefolder::kJobPackage)
    return packaging_.HandOver(secure_folder_.worker().block().window);
  // Every code except kJobPackage is narrowed to 32 bits and stored in the worker; the package job
  // stores no code and instead hands the worker's block window to packaging_.
  secure_folder_.worker().SetCode(static_cast<uint32_t>(job_code));
}

void KstAppFeatures::EncryptAsExe(ui::WindowHandle panel, const PathList& paths) {
  // Adds no further options: two empty strings and nullopt.
  packaging_.EncryptAsExe(panel, paths, "", std::nullopt, "");
}

void KstAppFeatures::OpenEncryptAsExe(ui::WindowHandle panel) {
  // One window at a time, beside the panel, which keeps working; the job is
  // handed over through the panel, which owns the worker.
  if (sfx_list_ && sfx_list_->open()) return;
  // The callback captures this and panel, so the window must not outlive this object; the window
  // handle it is given is ignored in favour of the captured panel.
  sfx_list_ = securefolder::MakeSfxListWindow(
      [this, panel](const std::vector<std::string>& paths, ui::WindowHandle) {
        packaging_.EncryptAsExe(panel, paths, "", std::nullopt, "");
      });
  // The window opens on the loop that main set for the process before the program started.
  sfx_list_->Open(ui::CurrentEventLoop());
}

void KstAppFeatures::StartBackgroundWorker(ui::WindowHandle panel) {
  secure_folder_.worker().Start(panel);
}

void KstAppFeatures::OpenSecureFolderInExplorer(ui::WindowHandle panel) {
  securefolder::OpenInExplorer(secure_folder_, panel);
}

}  // namespace kst::app
