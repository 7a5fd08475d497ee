// Changing the login password, with every file of the Secure Folder moved
// over to the new one and the old one kept for .vxf files elsewhere.
#include "core/string_table.h"
#include "securefolder/folder_location.h"
#include "securefolder/login_check.h"
#include "securefolder/secure_folder_dialogs.h"
#include "securefolder/used_password_store.h"
#include "ui/message_box.h"
#include "ui/view.h"

namespace kst::securefolder {
namespace {

// Every refusal in the password dialog uses this topmost box with the loaded warning caption.
void Warn(ui::WindowHandle owner, const std::string& text) {
  ui::MessageBox(owner, text, core::LoadString(core::kIdsWarning),
                 ui::MB_ICONEXCLAMATION | ui::MB_TOPMOST);
}

ui::DialogRequest PasswordRequest() {
  ui::DialogRequest request;
  request.dialog = kPasswordDialog;
  request.caption = "Secure Folder - Change Password";
  request.Text("Old Password")
      .Edit(kOldPasswordEdit, {}, true)
      .Text("New Password")
      .Edit(kPasswordEdit, {}, true)
      .Text("Confirm New Password")
      .Edit(kConfirmEdit, {}, true)
      .Button(ui::IDOK, "&OK")
      .Button(ui::IDCANCEL, "&Cancel");
  return request;
}

// Holds the encryption pass back for the length of a change.
class PassHold {
 public:
  // Passes are held before waiting, so no new pass can be posted while a running one drains; the
  // destructor releases the hold on every return path, including the early false returns.
  explicit PassHold(SecureFolder& folder) : folder_(folder) {
    folder_.HoldPasses(true);
    folder_.WaitForPass();
  }
  ~PassHold() { folder_.HoldPasses(false); }

 private:
  SecureFolder& folder_;
};

}  // namespace

bool ChangePassword(SecureFolder& folder, std::string_view old_password,
                    std::string_view new_password, ui::WindowHandle progress) {
  PassHold hold(folder);
  const std::string path = folder.folder();
  const bool walk = NamesProductFolder(path);
  const std::string user = folder.user();
  if (walk) {
    // The first walk uses a context forced to the old password with existing plain files kept.
    WalkContext context = folder.Context(0, progress);
    context.credentials.password = std::string(old_password);
    context.keep_existing_plain = true;
    WalkTree(path, false, context);
  }
  // The store knows the old password before the record forgets it; until
  // the record names the new one, the old store stays in force.
  const uint32_t number = NextPasswordNumber(CurrentPasswordNumber());
  // The new number is only computed here and becomes current through SetPasswordNumber after the
  // record has saved.
  if (!PreparePasswordChange(user, old_password, new_password, number)) return false;
  if (!SaveLoginRecord(&folder.record(), new_password)) return false;
  // The password is set before the final walk because Context reads password_, so that walk runs
  // with the new password.
  folder.set_password(new_password);
  SetPasswordNumber(number);
  CompletePasswordChange();
  if (walk) WalkTree(path, true, folder.Context(0, progress));
  return true;
}

void RunPasswordChange(SecureFolder& folder, ui::WindowHandle owner) {
  for (;;) {
    const ui::DialogRequest request = PasswordRequest();
    const ui::DialogResult answer = ui::ShowDialog(owner, request);
    if (answer.button != ui::IDOK) return;
    // The edits are read by their order in PasswordRequest: 0 is the old password, 1 the new one
    // and 2 the confirmation.
    const std::string old_password = answer.EditText(request, 0);
    const std::string new_password = answer.EditText(request, 1);
    const std::string confirm = answer.EditText(request, 2);
    // Each refusal warns and rebuilds the dialog, so all three fields come back empty.
    if (new_password.size() < kMinChosenLength) {
      Warn(owner, "For security, Password must be longer than 6 characters.");
      continue;
    }
    if (new_password.size() > kMaxPasswordLength) {
      Warn(owner, "Password must not be longer than 30 characters.");
      continue;
    }
    if (!CheckLogin(folder.user(), old_password)) {
      Warn(owner, "Old password is incorrect!");
      continue;
    }
    // An unchanged password closes the dialog with no message and no walk.
    if (new_password == old_password) return;
    if (confirm.empty() || confirm != new_password) {
      Warn(owner, "Both <New Password> and <Confirm New Password> must be equal!");
      continue;
    }
    bool changed = false;
    {
      // The inner block destroys the progress window before the result box appears.
      ProgressWindow progress("Changing password ...", {"Processing! Please wait......"});
      changed = ChangePassword(folder, old_password, new_password, progress.handle());
    }
    if (changed) {
      ui::MessageBox(owner, "Login Password has been changed successfully!", "OK!",
                     ui::MB_ICONINFORMATION | ui::MB_TOPMOST);
    } else {
      Warn(owner, "Password Change is unsuccessful!");
    }
    return;
  }
}

}  // namespace kst::securefolder
