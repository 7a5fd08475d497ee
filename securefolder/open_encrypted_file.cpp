/*
 * Decrypts a .vxf file, first with the logged-in user's credentials. A success resets the source's
 * attributes to normal. Without interaction, a failure is only logged. With interaction, a bad
 * version is reported; a wrong password first tries the earlier password that the header's
 * password number names, then up to three dialogs. The dialogs ask for the password alone when the
 * header's user matches, or for user name and password otherwise.
 */
#include "securefolder/open_encrypted_file.h"

#include "clean/format_text.h"
#include "core/log.h"
#include "core/string_table.h"
#include "platform/files.h"
#include "securefolder/vxf_file.h"
#include "securefolder/vxf_header.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/view.h"

namespace kst::securefolder {
namespace {

constexpr uint32_t kWarningFlags = ui::MB_ICONEXCLAMATION | ui::MB_TOPMOST;
constexpr char kIncorrect[] = "User Name or Password is incorrect!";
constexpr uint32_t kIdsAdministratorOnly = 57856;
constexpr uint32_t kIdsProductWarning = 57857;

void LogFailure(const std::string& source) {
  core::LogLine("Can't dencrypt file[%s].", source.c_str());
}

// The key and the expected header are both derived from the same user and password.
int Decrypt(const std::string& source, const std::string& target, std::string_view user,
            std::string_view password) {
  return DecryptFile(source, target, DeriveFileKey(user, password), BuildHeader(user, password),
                     true);
}

void Warn(ui::WindowHandle owner, const std::string& text, uint32_t extra_flags = 0) {
  ui::MessageBox(owner, text, core::LoadString(core::kIdsWarning), kWarningFlags | extra_flags);
}

ui::DialogRequest PasswordRequest(bool ask_user, const std::string& source) {
  ui::DialogRequest request;
  request.dialog = ask_user ? kUserAndPasswordDialog : kPasswordOnlyDialog;
  request.caption = ask_user ? "Input Correct User Name and Password" : "Input Correct Password";
  request
      .Text(ask_user ? "The vxf file cannot be opened by the current Kestrel System. Please "
                       "input correct User Name and Password to open it."
                     : "The vxf file cannot be opened by the current Kestrel System. Please "
                       "input correct Password to open it.")
      .Text(source);
  if (ask_user) request.Text("User Name").Edit(kUserNameEditId);
  request.Text("Password").Edit(kPasswordEditId, {}, true);
  request.Button(ui::IDOK, "OK").Button(ui::IDCANCEL, "Cancel");
  return request;
}

// The retry loop after a wrong password. Returns the last result.
int AskAndRetry(const std::string& source, const std::string& target, bool ask_user,
                const VxfOpenContext& context) {
  const ui::DialogRequest request = PasswordRequest(ask_user, source);
  // Starts as a wrong password, so cancelling the first dialog still reports failure.
  int result = kVxfWrongPassword;
  for (int attempt = 1; attempt <= kMaxPasswordTries; ++attempt) {
    const ui::DialogResult answer = ui::ShowDialog(context.owner, request);
    if (answer.button != ui::IDOK) break;
    const std::string user = ask_user ? answer.EditText(request, 0) : context.user;
    const std::string password = answer.EditText(request, ask_user ? 1 : 0);
    result = Decrypt(source, target, user, password);
    // Any result other than a wrong password ends the loop and is returned, whether it is success
    // or another error.
    if (result != kVxfWrongPassword) break;
    // The first two misses say "incorrect"; the last depends on which dialog was shown.
    if (attempt < kMaxPasswordTries) {
      Warn(context.owner, kIncorrect);
    } else if (ask_user) {
      Warn(context.owner, "You have tried 3 times!");
    } else {
      ui::MessageBox(context.owner, core::LoadString(kIdsAdministratorOnly),
                     core::LoadString(kIdsProductWarning), ui::MB_ICONSTOP | ui::MB_TOPMOST);
    }
  }
  return result;
}

}  // namespace

bool OpenEncryptedFile(std::string_view source_path, std::string_view target_path, bool interactive,
                       const VxfOpenContext& context) {
  const std::string source(source_path);
  const std::string target(target_path);
  int result = Decrypt(source, target, context.user, context.password);
  if (result == kVxfOk) {
    platform::SetFileAttributes(source, platform::kAttrNormal);
    return true;
  }
  if (!interactive) {
    LogFailure(source);
    return false;
  }
  // Results other than success, bad version and wrong password fall through to the final log and
  // false.
  if (result == kVxfBadVersion) {
    Warn(context.owner,
         clean::FormatText("File: %s may be corrupted! \nKestrel cannot support to open this file!",
                           source.c_str()));
    LogFailure(source);
    return false;
  }
  if (result == kVxfWrongPassword) {
    VxfHeader header;
    const bool have_header = ReadVxfHeader(source, &header);
    // The lookup runs only when the header was read and a lookup was supplied.
    if (have_header && context.earlier_password &&
        context.earlier_password(source, target, header.password_number)) {
      return true;
    }
    // The field keeps at most 32 characters of the name.
    const bool same_user =
        have_header && HeaderUserName(header) == context.user.substr(0, kVxfNameFieldSize);
    result = AskAndRetry(source, target, !same_user, context);
    if (result == kVxfOk) return true;
  }
  LogFailure(source);
  return false;
}

}  // namespace kst::securefolder
