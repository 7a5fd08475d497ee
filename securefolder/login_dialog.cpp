// Logging in: the login dialog, and the setup wizard for a first user.
#include <optional>

#include "clean/format_text.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "core/string_table.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "securefolder/folder_location.h"
#include "securefolder/login_check.h"
#include "securefolder/secure_folder_dialogs.h"
#include "ui/message_box.h"
#include "ui/view.h"

namespace kst::securefolder {
namespace {

// A login fails once this many wrong or empty attempts have been counted.
constexpr int kMaxLoginTries = 3;
constexpr char kIncorrect[] = "User Name or Password is incorrect!";
// A stale marker of the auto-logout; a cancelled login drops it.
constexpr char kRmnSetting[] = "rmn";

void Warn(ui::WindowHandle owner, const std::string& text) {
  ui::MessageBox(owner, text, core::LoadString(core::kIdsWarning),
                 ui::MB_ICONEXCLAMATION | ui::MB_TOPMOST);
}

// Passes no value for the key, which removes it from the settings ini; does nothing when no ini
// path is known.
void DeleteIniSetting(const char* key) {
  const std::string ini = core::SettingsIniPath();
  if (!ini.empty()) platform::WriteProfileString(ini, core::kSettingsSection, key, std::nullopt);
}

// Only the value 1 counts; a missing setting leaves 0.
bool RememberSet() {
  int32_t remember = 0;
  core::GetIntSetting(core::kSettingsSection, core::setting::kRemember, &remember);
  return remember == 1;
}

ui::DialogRequest LoginRequest(const std::string& user, bool remember) {
  ui::DialogRequest request;
  request.dialog = kLoginDialog;
  request.caption = "Secure Folder - Login";
  request.Text("User Name")
      .Edit(kUserEdit, user)
      .Text("Password")
      .Edit(kPasswordEdit, {}, true)
      .Check(kRememberCheck, "remember User Name for next login", remember)
      .Button(ui::IDOK, "&Login")
      .Button(ui::IDCANCEL, "&Cancel");
  return request;
}

// What the first page of the wizard refuses, or "".
std::string SetupRefusal(const std::string& user, const std::string& password,
                         const std::string& confirm) {
  // Checks run in this order and the first refusal is the one shown: the minimum lengths, then the
  // maximum lengths, then whether the passwords are equal.
  if (user.size() < kMinChosenLength)
    return "For security, User Name must be longer than 6 characters.";
  if (password.size() < kMinChosenLength)
    return "For security, Password must be longer than 6 characters.";
  if (user.size() > kMaxUserNameLength)
    return clean::FormatText("User Name must not be longer than %zu characters.",
                             kMaxUserNameLength);
  if (password.size() > kMaxPasswordLength)
    return clean::FormatText("Password must not be longer than %zu characters.",
                             kMaxPasswordLength);
  if (password != confirm) return "Both passwords must be equal!";
  return {};
}

ui::DialogRequest SetupRequest(const std::string& user, const std::string& password,
                               const std::string& confirm) {
  ui::DialogRequest request;
  request.dialog = kSetupDialog;
  request.caption = "Secure Folder - Login Setup";
  request.Text("User Name")
      .Edit(kUserEdit, user)
      .Text("Password")
      .Edit(kPasswordEdit, password, true)
      .Text("Confirm Password")
      .Edit(kConfirmEdit, confirm, true)
      .Button(ui::IDOK, "&Next >")
      .Button(ui::IDCANCEL, "&Exit Setup")
      .Button(kResetButton, "&Reset");
  return request;
}

}  // namespace

// Only fixed drives are offered for the Secure Folder.
std::vector<std::string> FixedDriveRoots() {
  std::vector<std::string> roots;
  for (const std::string& root : platform::LogicalDriveStrings()) {
    if (platform::GetDriveType(root) == platform::DriveType::kFixed) roots.push_back(root);
  }
  return roots;
}

bool RunLoginDialog(SecureFolder& folder, ui::WindowHandle owner, std::string* password) {
  core::LoginRecord& record = folder.record();
  // The user name is prefilled from the record only while the remember setting is 1.
  std::string user = RememberSet() ? core::RecordText(record.remembered_user_name) : "";
  for (int failures = 0; failures < kMaxLoginTries;) {
    // The setting is read again on every pass, so the checkbox shows the choice saved on the
    // previous attempt.
    const ui::DialogRequest request = LoginRequest(user, RememberSet());
    const ui::DialogResult answer = ui::ShowDialog(owner, request);
    if (answer.button != ui::IDOK) return false;
    user = answer.EditText(request, 0);
    const std::string typed = answer.EditText(request, 1);
    // The remember choice is updated whenever a user name was typed, even if the login then fails;
    // an empty name leaves it unchanged.
    if (!user.empty()) {
      if (answer.Checked(request, 0)) {
        core::SetRecordText(record.remembered_user_name, user);
        core::SetIntSetting(core::kSettingsSection, core::setting::kRemember, 1);
      } else {
        core::SetRecordText(record.remembered_user_name, "");
        DeleteIniSetting(core::setting::kRemember);
      }
    }
    core::LoginRecord stored;
    // Empty fields count as a failure without the stored record being loaded.
    if (!user.empty() && !typed.empty() && CheckLogin(user, typed, &stored)) {
      // The record from disk replaces the one in memory, but the remembered name just chosen is
      // carried over, so the save keeps the checkbox's choice.
      core::SetRecordText(stored.remembered_user_name,
                          core::RecordText(record.remembered_user_name));
      record = stored;
      core::SaveLoginRecord(record);
      *password = typed;
      return true;
    }
    ++failures;
    // The third failure shows the final message, and the loop then ends with false.
    Warn(owner, failures < kMaxLoginTries ? kIncorrect : "You have tried 3 times!");
  }
  return false;
}

// Shows the drive page until a folder is built or the user leaves; chosen keeps the last index, so
// a refused drive stays selected when the page is shown again.
DriveSetup RunDriveSetup(ui::WindowHandle owner, std::string* path) {
  const std::vector<std::string> roots = FixedDriveRoots();
  int chosen = 0;
  for (;;) {
    ui::DialogRequest request;
    request.dialog = kDriveSetupDialog;
    request.caption = "Secure Folder - Drive Setup";
    request.Text("Choose the drive of your Secure Folder. It is made as")
        .Text(std::string("<drive>") + kSecureFolderSubpath)
        .Choice(kDriveChoice, roots, chosen)
        .Button(kBackButton, "< &Back")
        .Button(ui::IDOK, "&Next >")
        .Button(ui::IDCANCEL, "&Exit Setup");
    const ui::DialogResult answer = ui::ShowDialog(owner, request);
    if (answer.button == kBackButton) return DriveSetup::kBack;
    if (answer.button != ui::IDOK) return DriveSetup::kExit;
    chosen = answer.ChosenItem(request, 0);
    const std::string target =
        chosen >= 0 && chosen < static_cast<int>(roots.size()) ? ProposedFolderPath(roots[chosen])
                                                               : std::string();
    if (target.empty()) {
      core::LogLine("can't create empty directory");
      continue;
    }
    // If the path cannot be made, or PathKind does not report 1 for it, the user is warned and the
    // page is shown again.
    if (!core::MakePath(target + "\\") || core::PathKind(target) != 1) {
      core::LogLine("can't build directory \n%s", target.c_str());
      Warn(owner, clean::FormatText("Can't build directory \n\n%s", target.c_str()));
      continue;
    }
    platform::SetFileAttributes(target, platform::kAttrReadOnly | platform::kAttrSystem);
    *path = target;
    return DriveSetup::kDone;
  }
}

// Typed values survive a refusal or a Back from the drive page; Reset clears all three.
bool RunSetupWizard(SecureFolder& folder, ui::WindowHandle owner, std::string* password) {
  std::string user, typed, confirm;
  for (;;) {
    const ui::DialogRequest request = SetupRequest(user, typed, confirm);
    const ui::DialogResult answer = ui::ShowDialog(owner, request);
    if (answer.button == kResetButton) {
      user.clear();
      typed.clear();
      confirm.clear();
      continue;
    }
    if (answer.button != ui::IDOK) return false;
    user = answer.EditText(request, 0);
    typed = answer.EditText(request, 1);
    confirm = answer.EditText(request, 2);
    if (const std::string refusal = SetupRefusal(user, typed, confirm); !refusal.empty()) {
      Warn(owner, refusal);
      continue;
    }
    std::string path;
    const DriveSetup drive = RunDriveSetup(owner, &path);
    // "< Back" returns to the first page with what was typed.
    if (drive == DriveSetup::kBack) continue;
    if (drive == DriveSetup::kExit) return false;
    // Nothing is stored until the drive page finishes, so exiting earlier leaves the record
    // untouched.
    core::LoginRecord& record = folder.record();
    core::SetRecordText(record.user_name, user);
    core::SetRecordText(record.remembered_user_name, user);
    core::SetRecordText(record.secure_folder_path, path);
    // Sets remember to 1, so the next login prefills the new user name.
    core::SetIntSetting(core::kSettingsSection, core::setting::kRemember, 1);
    // Seals the typed password into the record and stores it before the base directory setting is
    // written.
    SaveLoginRecord(&record, typed);
    core::SetStringSetting(core::kSettingsSection, core::setting::kBaseDir, path);
    *password = typed;
    return true;
  }
}

// Returns true at once when already logged in; a record with no user name leads to the setup
// wizard instead of the login dialog.
bool SecureFolder::Login(ui::WindowHandle owner) {
  if (logged_in_) return true;
  std::string typed;
  const bool done = record_.user_name[0] != '\0' ? RunLoginDialog(*this, owner, &typed)
                                                 : RunSetupWizard(*this, owner, &typed);
  // A cancelled or failed login removes the saved command line value and the rmn setting.
  if (!done) {
    core::DeleteRegValue(platform::RegRoot::kCurrentUser, core::kSettingsKey,
                         core::setting::kCmdLine);
    DeleteIniSetting(kRmnSetting);
    return false;
  }
  EnterLoggedIn(typed);
  return true;
}

}  // namespace kst::securefolder
