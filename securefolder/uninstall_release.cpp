// The uninstall's release of the Secure Folder: with the password its files
// are decrypted into a plain folder, without it they are moved as they are.
#include "clean/file_primitives.h"
#include "clean/folder_tree.h"
#include "clean/format_text.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/string_table.h"
#include "platform/files.h"
#include "securefolder/folder_location.h"
#include "securefolder/login_check.h"
#include "securefolder/secure_folder_dialogs.h"
#include "securefolder/vxf_file.h"
#include "ui/message_box.h"
#include "ui/view.h"

namespace kst::securefolder {
namespace {

// Only wrong logins count toward the limit. Forget, Cancel and declined confirmations end the
// dialog at once.
constexpr int kMaxTries = 3;
// FirstFreeName turns this into the name of the release target.
constexpr char kReleaseName[] = "Secure Folder_";

void Warn(ui::WindowHandle owner, const std::string& text) {
  ui::MessageBox(owner, text, core::LoadString(core::kIdsWarning),
                 ui::MB_ICONEXCLAMATION | ui::MB_TOPMOST);
}

// "&Yes, I do." chosen and OK pressed.
bool AgreesTo(ui::WindowHandle owner, const std::string& text, const std::string& question) {
  ui::DialogRequest request;
  request.dialog = kUninstallQuestionDialog;
  request.caption = "Uninstall Kestrel";
  // No is preselected, so pressing OK without a change declines. ChosenRadio 0 is Yes, the first
  // radio added.
  request.Text(text)
      .Text(question)
      .Radio(kAnswerYes, "&Yes, I do.")
      .Radio(kAnswerNo, "&No, I don't.", true)
      .Button(ui::IDOK, "&OK")
      .Button(ui::IDCANCEL, "&Cancel");
  const ui::DialogResult answer = ui::ShowDialog(owner, request);
  return answer.button == ui::IDOK && answer.ChosenRadio(request) == 0;
}

// True only for Uninstall Now; any other button gives false.
bool ConfirmsNow(ui::WindowHandle owner, const std::string& text) {
  ui::DialogRequest request;
  request.dialog = kUninstallConfirmDialog;
  request.caption = "Uninstall Kestrel";
  request.Text(text).Button(ui::IDOK, "&Uninstall Now").Button(ui::IDCANCEL, "&Cancel");
  return ui::ShowDialog(owner, request).button == ui::IDOK;
}

ui::DialogRequest UninstallRequest() {
  ui::DialogRequest request;
  request.dialog = kUninstallDialog;
  request.caption = "Uninstall Kestrel";
  // The user edit comes first and the password edit second, matching EditText indexes 0 and 1 in
  // RunUninstallDialog. The password edit is the one passed true.
  request
      .Text("To uninstall Kestrel, please input User Name and Login Password of Secure Folder.")
      .Text("User Name")
      .Edit(kUserEdit)
      .Text("Password")
      .Edit(kPasswordEdit, {}, true)
      .Button(ui::IDOK, "&OK")
      .Button(ui::IDCANCEL, "&Cancel")
      .Button(kForgetButton, "Forget User Name or Password.");
  return request;
}

// Decrypts one folder level into to, which it creates, and then recurses. Refused entries are
// logged, each .vxf becomes its plain name, and one that no password opens goes across unchanged.
// Plain files are copied after every .vxf. The result is always true, because failing files do not
// stop the release.
bool DecryptInto(SecureFolder& folder, const WalkContext& context, const std::string& from,
                 const std::string& to) {
  core::MakePath(to + "\\");
  std::vector<platform::FindData> plain;
  std::vector<std::string> subfolders;
  for (const platform::FindData& entry : core::FolderEntries(from)) {
    const std::string source = from + "\\" + entry.name;
    if ((entry.attributes & platform::kAttrReparsePoint) || source.size() >= kMaxPath ||
        platform::IsTemporaryFileName(entry.name)) {
      core::LogLine("Skipped [%s] in the release.", source.c_str());
    } else if (entry.attributes & platform::kAttrDirectory) {
      subfolders.push_back(entry.name);
    } else if (IsVxfFile(source)) {
      // report.doc.vxf becomes to\report.doc.
      const std::string target = to + "\\" + PlainPathOf(entry.name);
      // The call is non-interactive, so the earlier-password callback then tries the password that
      // its header number names.
      bool opened = OpenEncryptedFile(source, target, false, context.credentials);
      if (!opened) {
        VxfHeader header;
        opened = ReadVxfHeader(source, &header) &&
                 context.credentials.earlier_password(source, target, header.password_number);
      }
      // Left behind it would be lost with the program: it goes as it is.
      if (!opened) clean::CopyPath(source, to + "\\" + entry.name, false);
    } else {
      plain.push_back(entry);
    }
  }
  // A plain file beside its .vxf is the newer state; it is copied last.
  for (const platform::FindData& entry : plain)
    clean::CopyPath(from + "\\" + entry.name, to + "\\" + entry.name, false);
  // Subfolders are entered only after all files of this level.
  for (const std::string& name : subfolders)
    DecryptInto(folder, context, from + "\\" + name, to + "\\" + name);
  return true;
}

}  // namespace

bool DecryptTreeInto(SecureFolder& folder, const std::string& source, const std::string& target) {
  const std::string from = core::TrimPathEnd(source);
  const std::string to = core::TrimPathEnd(target);
  // A target inside the source would be met by the walk itself and decrypted into again, so it is
  // refused, as is the source itself.
  if (IsInside(to, from) || clean::SamePath(to, from)) {
    core::LogLine("Can't DENCRYPT father[%s] to the sub[%s]", from.c_str(), to.c_str());
    return false;
  }
  return DecryptInto(folder, folder.Context(0), from, to);
}

bool RunUninstallDialog(SecureFolder& folder, ui::WindowHandle owner) {
  // The mode is reset first, so every false return leaves no release planned.
  folder.set_release_mode(ReleaseMode::kNone);
  const std::string secure = folder.folder();
  // failures grows only on a wrong login, and after the third the loop ends with false.
  for (int failures = 0; failures < kMaxTries;) {
    const ui::DialogRequest request = UninstallRequest();
    const ui::DialogResult answer = ui::ShowDialog(owner, request);
    if (answer.button == kForgetButton) {
      // Without the password, the files are moved undecrypted to a free name beside the Secure
      // Folder, and no password is stored.
      const std::string target = FirstFreeName(ParentFolder(secure) + "\\" + kReleaseName);
      // Declining either question ends the dialog rather than showing it again.
      if (!AgreesTo(owner,
                    clean::FormatText("To uninstall Kestrel without entering correct User Name "
                                      "and Password for Secure Folder, all files/folders under "
                                      "<%s> will NOT be automatically decrypted.",
                                      secure.c_str()),
                    "Do you still want to uninstall Kestrel now?") ||
          !ConfirmsNow(owner, clean::FormatText(
                                  "After uninstallation, all files/folders under <%s> (without "
                                  "decryption) will be directly moved to <%s> with a Shortcut "
                                  "link on your desktop.",
                                  secure.c_str(), target.c_str())))
        return false;
      folder.set_release_target(target);
      folder.set_release_mode(ReleaseMode::kMove);
      return true;
    }
    // Cancel or closing the dialog ends it.
    if (answer.button != ui::IDOK) return false;
    const std::string user = answer.EditText(request, 0);
    const std::string password = answer.EditText(request, 1);
    // A wrong login shows a warning and then the dialog again.
    if (!CheckLogin(user, password)) {
      ++failures;
      Warn(owner, "User Name or Password is incorrect!");
      continue;
    }
    std::string program_folder;
    core::InstallFolder(&program_folder);
    // With the password, the target is a free name in the program folder.
    const std::string target = FirstFreeName(program_folder + kReleaseName);
    if (!AgreesTo(owner,
                  clean::FormatText("During uninstalling Kestrel, all files/folders under <%s> "
                                    "will be automatically decrypted.",
                                    secure.c_str()),
                  "Do you still want to uninstall Kestrel now?") ||
        !ConfirmsNow(owner, clean::FormatText(
                                "After uninstallation, all files/folders under <%s> will be "
                                "automatically decrypted and moved to <%s> with a Shortcut link "
                                "on your Desktop.",
                                secure.c_str(), target.c_str())))
      return false;
    // The password is stored only on this path, and the mode is set last.
    folder.set_password(password);
    folder.set_release_target(target);
    folder.set_release_mode(ReleaseMode::kDecrypt);
    return true;
  }
  return false;
}

// Does nothing without a planned release or when PathKind does not give 1 for the source. Passes
// are held and the running one is awaited before protection is lifted, so no walk touches the tree
// meanwhile, and the attributes of the folder and its parent are reset. kDecrypt copies the
// decrypted tree and leaves the source here, while kMove moves the source.
void ReleaseForUninstall(SecureFolder& folder, ui::WindowHandle owner) {
  const std::string source = folder.folder();
  const ReleaseMode mode = folder.release_mode();
  if (mode == ReleaseMode::kNone || core::PathKind(source) != 1) return;
  folder.HoldPasses(true);
  folder.WaitForPass();
  folder.protection().Release();
  platform::SetFileAttributes(source, platform::kAttrNormal);
  platform::SetFileAttributes(ParentFolder(source), platform::kAttrNormal);
  // The progress window stays up until the function returns.
  ProgressWindow progress("Uninstall ... ", {"Decrypting data ..."});
  if (mode == ReleaseMode::kDecrypt) {
    DecryptTreeInto(folder, source, folder.release_target());
  } else {
    clean::MoveFolderTree(source, folder.release_target());
  }
}

}  // namespace kst::securefolder
