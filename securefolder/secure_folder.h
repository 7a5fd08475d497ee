// The Secure Folder of the running program: the login state, the user's
// password while logged in, the opened-file list, the folder's protection
// and the background worker with its encryption pass.
//
// Owned by the program's feature set. Every call comes on the UI thread; the
// encryption pass runs on the worker with what the UI handed it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/login_record.h"
#include "securefolder/background_worker.h"
#include "securefolder/folder_protection.h"
#include "securefolder/opened_files.h"
#include "securefolder/tree_walk.h"
#include "ui/event_loop.h"

namespace kst::securefolder {

// The launcher's name on the desktop, and its file in the program folder.
inline constexpr char kLauncherName[] = "Secure Folder.exe";
inline constexpr char kLauncherSource[] = "vxlink.dll";

// What the uninstall does with the Secure Folder's files.
enum class ReleaseMode {
  kNone,     // not asked yet, or declined
  kDecrypt,  // decrypted into "Secure Folder_" in the program folder
  kMove,     // moved as they are beside the Secure Folder
};

class SecureFolder {
 public:
  // `record` is the program's login record; it outlives this object.
  explicit SecureFolder(core::LoginRecord& record);
  ~SecureFolder();
  SecureFolder(const SecureFolder&) = delete;
  SecureFolder& operator=(const SecureFolder&) = delete;

  bool logged_in() const { return logged_in_; }
  std::string folder() const { return core::RecordText(record_.secure_folder_path); }
  std::string user() const { return core::RecordText(record_.user_name); }
  const std::string& password() const { return password_; }
  // The password now in force (a password change sets it).
  void set_password(std::string_view password) { password_ = std::string(password); }
  core::LoginRecord& record() { return record_; }
  OpenedFiles& opened_files() { return opened_; }
  BackgroundWorker& worker() { return worker_; }

  // The login dialog when a user is stored, the setup wizard otherwise;
  // then the logged-in state. True when a user is logged in afterwards.
  // A cancelled login drops the pending command line.
  bool Login(ui::WindowHandle owner);
  // Enters the logged-in state with a password the check accepted: the
  // folder shows, the launcher goes to the desktop, passes may run.
  void EnterLoggedIn(std::string_view password);
  // Encrypts what is still plain and no program holds, then hides and
  // protects the folder and forgets the password.
  void Logout();

  // The panel's opening: the logged-out folder's desktop.ini is protected.
  void ProtectWhileLoggedOut();
  // Wipes "Secure Folder.exe" from the desktop.
  void RemoveDesktopLauncher();

  // Timer 107: lets go of opened files no program holds, then hands the
  // encryption pass to the worker when nothing is pending.
  void Housekeeping();
  // Runs a pass over the Secure Folder on this thread and returns when done.
  void EncryptNow();

  // While true the pass is held back: the UI changes the folder itself.
  void HoldPasses(bool hold) { passes_held_ = hold; }
  // Waits for a pass in progress to end (real time).
  void WaitForPass();

  // What a walk over the folder uses, for the UI thread.
  WalkContext Context(ui::WindowHandle owner, ui::WindowHandle progress = 0);

  // The uninstall's choice (uninstall_release.cpp) and what it did.
  ReleaseMode release_mode() const { return release_mode_; }
  void set_release_mode(ReleaseMode mode) { release_mode_ = mode; }
  std::string release_target() const { return release_target_; }
  void set_release_target(std::string target) { release_target_ = std::move(target); }

  // Where the folder's files were found while logged out.
  FolderProtection& protection() { return protection_; }

 private:
  void RunPass(JobParameters& block);

  core::LoginRecord& record_;
  bool logged_in_ = false;
  std::string password_;
  OpenedFiles opened_;
  FolderProtection protection_;
  SkipLog skips_;
  BackgroundWorker worker_;
  bool passes_held_ = false;
  ReleaseMode release_mode_ = ReleaseMode::kNone;
  std::string release_target_;
};

// The desktop's "Secure Folder.exe" ("" when the desktop is unknown).
std::string DesktopLauncherPath();

}  // namespace kst::securefolder
