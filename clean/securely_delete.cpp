#include "clean/securely_delete.h"

#include "app/log.h"
#include "app/paths.h"
#include "app/string_table.h"
#include "clean/file_primitives.h"
#include "clean/folder_tree.h"
#include "clean/format_text.h"
#include "platform/files.h"
#include "ui/message_box.h"
#include "ui/view.h"

namespace kst::clean {
namespace {

constexpr uint32_t kIdsMayContainSystemFiles = 57860;
constexpr uint32_t kIdsConfirmMany = 57861;
constexpr uint32_t kIdsIrrecoverableMany = 57862;
constexpr uint32_t kIdsReallyConfirmMany = 57863;
constexpr uint32_t kIdsConfirmOne = 57984;
constexpr uint32_t kIdsFileSharingViolation = 57844;
constexpr uint32_t kIdsFolderSharingViolation = 57845;

// Call-site number of the missing-path log line, as support reads it.
constexpr int kMissingPathLine = 2593;

constexpr uint32_t kWarningFlags = ui::MB_ICONEXCLAMATION | ui::MB_TOPMOST;

ui::DialogRequest Question(const char* dialog) {
  ui::DialogRequest request;
  request.dialog = dialog;
  request.caption = app::LoadString(app::kIdsQuestion);
  return request;
}

void AddYesNoRadios(ui::DialogRequest& request) {
  request.Radio(kRadioNo, "&No, I don't.", true)
      .Radio(kRadioYes, "&Yes, I do.")
      .Button(ui::IDOK, "&OK")
      .Button(ui::IDCANCEL, "&Cancel");
}

bool Accepted(const ui::DialogRequest& request, app::WindowHandle owner) {
  const ui::DialogResult result = ui::ShowDialog(owner, request);
  if (result.button != ui::IDOK) return false;
  if (request.ItemsOf(ui::ItemKind::kRadio).empty()) return true;
  return result.ChosenRadio(request) == 1;
}

void Warn(app::WindowHandle owner, uint32_t text_id, const std::string& path) {
  ui::MessageBox(owner, FormatText(app::LoadString(text_id).c_str(), path.c_str()),
                 app::LoadString(app::kIdsWarning), kWarningFlags);
}

// A folder's files go through the same shredding as a file chosen alone;
// what DeletePath leaves behind the tree removal then takes.
void ShredFolderFiles(const std::string& folder) {
  for (const platform::FindData& e : app::FolderEntries(folder)) {
    const std::string child = folder + "\\" + e.name;
    if (e.attributes & platform::kAttrReparsePoint) {
      continue;  // what a link points at is not ours to wipe; the tree removal drops the link
    } else if (app::IsSubfolder(e)) {
      ShredFolderFiles(child);
    } else {
      DeletePath(child);
    }
  }
}

}  // namespace

ui::DialogRequest FirstConfirmation(const std::vector<std::string>& paths) {
  if (paths.size() > 1) {
    ui::DialogRequest request = Question(kConfirmManyDialog);
    request.Text(
        FormatText(app::LoadString(kIdsConfirmMany).c_str(), static_cast<int>(paths.size())));
    AddYesNoRadios(request);
    return request;
  }
  ui::DialogRequest request = Question(kConfirmOneDialog);
  request.Text(FormatText(app::LoadString(kIdsConfirmOne).c_str(),
                          paths.empty() ? "" : paths.front().c_str()));
  AddYesNoRadios(request);
  return request;
}

ui::DialogRequest SecondConfirmation(const std::vector<std::string>& paths) {
  if (paths.size() > 1) {
    const int count = static_cast<int>(paths.size());
    ui::DialogRequest request = Question(kReconfirmManyDialog);
    request.Text(FormatText(app::LoadString(kIdsIrrecoverableMany).c_str(), count))
        .Text(FormatText(app::LoadString(kIdsReallyConfirmMany).c_str(), count));
    request.Button(ui::IDOK, "&Yes").Button(ui::IDCANCEL, "&No");
    return request;
  }
  ui::DialogRequest request = Question(kReconfirmOneDialog);
  request
      .Text(
          "After using \"Securely Delete\", the following file/folder will be irrecoverably "
          "deleted.")
      .Text("Do you really confirm to Securely Delete this file/folder?")
      .Text(paths.empty() ? std::string() : paths.front());
  request.Button(ui::IDOK, "&Yes").Button(ui::IDCANCEL, "&No");
  return request;
}

bool SecurelyDelete(const std::vector<std::string>& paths, app::WindowHandle owner) {
  if (paths.empty()) return false;
  for (const std::string& path : paths) {
    if (!ContainsSystemFile(path)) continue;
    const int answer = ui::MessageBox(owner, app::LoadString(kIdsMayContainSystemFiles),
                                      app::LoadString(app::kIdsWarning),
                                      ui::MB_YESNOCANCEL | ui::MB_DEFBUTTON2 | kWarningFlags);
    if (answer != ui::IDYES) return false;
    break;
  }
  if (!Accepted(FirstConfirmation(paths), owner)) return false;
  if (!Accepted(SecondConfirmation(paths), owner)) return false;

  for (const std::string& path : paths) {
    switch (app::PathKind(path)) {
      case 0:
        DeletePath(path);
        if (app::PathKind(path) != -1) {
          Warn(owner, kIdsFileSharingViolation, path);
          return true;
        }
        break;
      case 1: {
        const std::string folder = app::TrimPathEnd(path);
        // The tree removal refuses drive roots, and drops a linked folder as
        // a link: shred nothing it keeps.
        const bool linked = platform::GetFileAttributes(folder) & platform::kAttrReparsePoint;
        if (folder.size() >= 4 && !linked) ShredFolderFiles(folder);
        app::DeleteFolderTree(path);
        if (app::PathKind(path) != -1) {
          Warn(owner, kIdsFolderSharingViolation, path);
          return true;
        }
        break;
      }
      default:
        app::LogLine("Error in %s line:%d, file=%s", app::kDialogModuleName, kMissingPathLine,
                     path.c_str());
        break;
    }
  }
  return true;
}

}  // namespace kst::clean
