// The Secure Folder's dialogs: their names (what answer scripts match) and
// control ids, and the procedures behind them. Each runs on the UI thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "securefolder/secure_folder.h"
#include "ui/dialog.h"
#include "ui/event_loop.h"

namespace kst::securefolder {

inline constexpr char kLoginDialog[] = "SecureFolderLogin";
inline constexpr char kSetupDialog[] = "SecureFolderSetup";
inline constexpr char kDriveSetupDialog[] = "SecureFolderDriveSetup";
inline constexpr char kPasswordDialog[] = "SecureFolderPassword";
inline constexpr char kDriveDialog[] = "SecureFolderDrive";
inline constexpr char kUninstallDialog[] = "SecureFolderUninstall";
inline constexpr char kUninstallQuestionDialog[] = "SecureFolderUninstallQuestion";
inline constexpr char kUninstallConfirmDialog[] = "SecureFolderUninstallConfirm";
inline constexpr char kIdleMinutesDialog[] = "AutoLogout";
inline constexpr char kProgressDialog[] = "SecureFolderProgress";
inline constexpr char kOpeningDialog[] = "SecureFolderOpening";

// Controls.
inline constexpr int kUserEdit = 1000;
inline constexpr int kPasswordEdit = 1001;
inline constexpr int kConfirmEdit = 1002;
inline constexpr int kOldPasswordEdit = 1003;
inline constexpr int kMinutesEdit = 1004;
inline constexpr int kRememberCheck = 1010;
inline constexpr int kDriveChoice = 1020;
inline constexpr int kProgressFileText = 1030;
inline constexpr int kResetButton = 1040;
inline constexpr int kBackButton = 1041;
inline constexpr int kForgetButton = 1042;
inline constexpr int kSetAsDefaultButton = 1043;
inline constexpr int kAnswerYes = 1050;
inline constexpr int kAnswerNo = 1051;

// The fixed drives a Secure Folder may go to, as roots ("C:\").
std::vector<std::string> FixedDriveRoots();

// Runs the setup wizard's pages; true when the user finished it (the record
// then holds user, password and folder, and is saved).
bool RunSetupWizard(SecureFolder& folder, ui::WindowHandle owner, std::string* password);
// The login dialog; true when the pair passed the check (the record then
// holds what was stored) and *password the password typed.
bool RunLoginDialog(SecureFolder& folder, ui::WindowHandle owner, std::string* password);

// The drive page of the wizard: the chosen folder is made (read-only and
// system) and its path put in *path.
enum class DriveSetup { kDone, kBack, kExit };
DriveSetup RunDriveSetup(ui::WindowHandle owner, std::string* path);

// The password change dialog and the change itself.
void RunPasswordChange(SecureFolder& folder, ui::WindowHandle owner);
// The change after the dialog's checks: the folder decrypted with the old
// password, the new one stored, the folder encrypted with it, the old one
// filed. True on success.
bool ChangePassword(SecureFolder& folder, std::string_view old_password,
                    std::string_view new_password, ui::WindowHandle progress);

// The drive dialog and the move of the folder to the chosen drive.
void RunFolderMove(SecureFolder& folder, ui::WindowHandle owner);
// The move to `target` once the user agreed; true when the folder now lives
// there.
bool MoveFolder(SecureFolder& folder, const std::string& target, ui::WindowHandle owner);

// The uninstall's dialog: true when the user chose a way to release the
// folder's files (SecureFolder::release_mode tells which).
bool RunUninstallDialog(SecureFolder& folder, ui::WindowHandle owner);
// Releases the files as chosen, behind the "Uninstall ..." progress window.
void ReleaseForUninstall(SecureFolder& folder, ui::WindowHandle owner);
// The two ways, without windows: the tree decrypted into `target` (a .vxf
// that does not open is copied as it is), or moved there unchanged.
bool DecryptTreeInto(SecureFolder& folder, const std::string& source, const std::string& target);

// The Auto-Logout page: stores the idle minutes typed (1 to 30).
void RunIdleMinutesDialog(SecureFolder& folder, ui::WindowHandle owner);

// A .vxf opened from the shell or the command line: decrypted (asking what
// must be asked), listed as opened and shown with its application.
void OpenVxf(SecureFolder& folder, ui::WindowHandle owner, const std::string& path);
// The context menu's decrypt request: files one by one, folders as trees.
void DecryptPaths(SecureFolder& folder, ui::WindowHandle owner,
                  const std::vector<std::string>& paths);
// Opens the Secure Folder with Explorer ("Explorer.exe <path>").
void OpenInExplorer(SecureFolder& folder, ui::WindowHandle owner);

// A window that shows the file a long operation works on; it receives the
// file progress message. Closed when destroyed.
class ProgressWindow {
 public:
  ProgressWindow(const std::string& caption, const std::vector<std::string>& lines);
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;
  ui::WindowHandle handle() const { return window_; }

 private:
  ui::WindowHandle window_ = 0;
};

}  // namespace kst::securefolder
