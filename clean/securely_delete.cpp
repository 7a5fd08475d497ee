/*
 * Runs Securely Delete for a list of paths. SecurelyDelete first warns once if any path holds a
 * system file. It then shows the two confirmation dialogs built by FirstConfirmation and
 * SecondConfirmation, each judged by Accepted. Only after both are accepted are the paths handled
 * in list order: files go through WipeFile, and folders through ShredFolderTree, which wipes every
 * file via WipeFolderFiles before the tree is removed. The first path still present afterwards
 * stops the run with a sharing-violation warning.
 */
#include "clean/securely_delete.h"

#include "clean/file_primitives.h"
#include "clean/folder_tree.h"
#include "clean/format_text.h"
#include "clean/shred_file.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/string_table.h"
#include "platform/files.h"
#include "ui/message_box.h"
#include "ui/view.h"

namespace kst::clean {
namespace {

// String-table ids. The texts for several paths take the count, the one-path and sharing-violation
// texts take a path, and the system-file warning takes nothing.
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

// Every confirmation uses the question caption; only the dialog resource and its controls vary.
ui::DialogRequest Question(const char* dialog) {
  ui::DialogRequest request;
  request.dialog = dialog;
  request.caption = core::LoadString(core::kIdsQuestion);
  return request;
}

void AddYesNoRadios(ui::DialogRequest& request) {
  request.Radio(kRadioNo, "&No, I don't.", true)
      .Radio(kRadioYes, "&Yes, I do.")
      .Button(ui::IDOK, "&OK")
      .Button(ui::IDCANCEL, "&Cancel");
}

// Anything but OK gives false. A dialog without radios is accepted on OK alone; one with radios is
// accepted only when ChosenRadio reports 1, so OK with the other radio chosen counts as declining.
bool Accepted(const ui::DialogRequest& request, ui::WindowHandle owner) {
  const ui::DialogResult result = ui::ShowDialog(owner, request);
  if (result.button != ui::IDOK) return false;
  if (request.ItemsOf(ui::ItemKind::kRadio).empty()) return true;
  return result.ChosenRadio(request) == 1;
}

void Warn(ui::WindowHandle owner, uint32_t text_id, const std::string& path) {
  ui::MessageBox(owner, FormatText(core::LoadString(text_id).c_str(), path.c_str()),
                 core::LoadString(core::kIdsWarning), kWarningFlags);
}

// A folder's files go through the same wiping as a file chosen alone. False
// when one of them could not be wiped: the tree removal would then delete it
// with its content intact.
bool WipeFolderFiles(const std::string& folder) {
  bool all = true;
  for (const platform::FindData& e : core::FolderEntries(folder)) {
    const std::string child = folder + "\\" + e.name;
    if (e.attributes & platform::kAttrReparsePoint) {
      continue;  // what a link points at is not ours to wipe; the tree removal drops the link
    } else if (core::IsSubfolder(e)) {
      // The call is placed before `&& all` so every remaining file is still wiped after one fails.
      all = WipeFolderFiles(child) && all;
    } else {
      all = WipeFile(child) && all;
    }
  }
  return all;
}

}  // namespace

bool ShredFolderTree(std::string_view path) {
  const std::string folder = core::TrimPathEnd(path);
  // The tree removal refuses drive roots, and drops a linked folder as a
  // link: shred nothing it keeps.
  const bool linked = platform::GetFileAttributes(folder) & platform::kAttrReparsePoint;
  // A file whose overwrite failed keeps the whole tree: nothing goes with
  // its content still readable.
  const bool wiped = folder.size() < 4 || linked || WipeFolderFiles(folder);
  // Removal runs only when wiping succeeded, or was skipped for a short path or a link that the
  // removal handles itself.
  if (wiped) core::DeleteFolderTree(path);
  // The result checks the disk, not the wiping: kind -1 means nothing is at the path. A folder
  // whose file could not be overwritten keeps its whole tree, so the result is false.
  return core::PathKind(path) == -1;
}

ui::DialogRequest FirstConfirmation(const std::vector<std::string>& paths) {
  // Two or more paths get the count dialog. One path, or none, gets the single-path dialog, with
  // an empty path text when the list is empty.
  if (paths.size() > 1) {
    ui::DialogRequest request = Question(kConfirmManyDialog);
    request.Text(
        FormatText(core::LoadString(kIdsConfirmMany).c_str(), static_cast<int>(paths.size())));
    AddYesNoRadios(request);
    return request;
  }
  ui::DialogRequest request = Question(kConfirmOneDialog);
  request.Text(FormatText(core::LoadString(kIdsConfirmOne).c_str(),
                          paths.empty() ? "" : paths.front().c_str()));
  AddYesNoRadios(request);
  return request;
}

ui::DialogRequest SecondConfirmation(const std::vector<std::string>& paths) {
  if (paths.size() > 1) {
    const int count = static_cast<int>(paths.size());
    ui::DialogRequest request = Question(kReconfirmManyDialog);
    request.Text(FormatText(core::LoadString(kIdsIrrecoverableMany).c_str(), count))
        .Text(FormatText(core::LoadString(kIdsReallyConfirmMany).c_str(), count));
    // This question has no radios, so Accepted takes OK, labelled Yes, alone.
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

bool SecurelyDelete(const std::vector<std::string>& paths, ui::WindowHandle owner) {
  if (paths.empty()) return false;
  for (const std::string& path : paths) {
    // Only the first path holding a system file triggers the warning, and the break limits it to
    // one question for the whole list.
    if (!ContainsSystemFile(path)) continue;
    const int answer = ui::MessageBox(owner, core::LoadString(kIdsMayContainSystemFiles),
                                      core::LoadString(core::kIdsWarning),
                                      ui::MB_YESNOCANCEL | ui::MB_DEFBUTTON2 | kWarningFlags);
    // No and Cancel both end the command before either confirmation is shown.
    if (answer != ui::IDYES) return false;
    break;
  }
  if (!Accepted(FirstConfirmation(paths), owner)) return false;
  if (!Accepted(SecondConfirmation(paths), owner)) return false;

  for (const std::string& path : paths) {
    switch (core::PathKind(path)) {
      case 0:
        WipeFile(path);
        // WipeFile's result is not used; what counts is whether the path is still there.
        if (core::PathKind(path) != -1) {
          Warn(owner, kIdsFileSharingViolation, path);
          // Returns true even though later paths are left untouched, because deletion already ran.
          return true;
        }
        break;
      case 1: {
        if (!ShredFolderTree(path)) {
          Warn(owner, kIdsFolderSharingViolation, path);
          return true;
        }
        break;
      }
      default:
        // A path of any other kind is only logged, and the loop goes on.
        core::LogLine("Error in %s line:%d, file=%s", core::kDialogModuleName, kMissingPathLine,
                      path.c_str());
        break;
    }
  }
  return true;
}

}  // namespace kst::clean
