/*
 * Shows a save-as dialog again and again through ShowDialog until the user cancels or gives an
 * acceptable name. Each answer is joined to the current folder and made full with
 * platform::FullPathName. A folder becomes the new current folder, a missing extension may be
 * added, and an existing file may need confirming before its path is returned.
 */
#include "ui/file_dialog.h"

#include <vector>

#include "platform/files.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/view.h"

namespace kst::ui {
namespace {

// A typed name is a full path when it starts with a drive or a backslash.
bool IsFullPath(const std::string& name) {
  return (name.size() >= 2 && name[1] == ':') || (!name.empty() && name[0] == '\\');
}

std::string InFolder(const std::string& folder, const std::string& name) {
  if (IsFullPath(name) || folder.empty()) return name;
  // Example: folder "C:\docs" and name "a.txt" give "C:\docs\a.txt"; folder "C:\" gives
  // "C:\a.txt".
  return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

bool HasExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  // The last dot must come after the last backslash and have a character after it, so
  // "C:\v.1\file" and "file." count as having none.
  return dot != std::string::npos && path.find('\\', dot) == std::string::npos &&
         dot + 1 < path.size();
}

std::vector<std::string> FilterLabels(const std::string& filter) {
  std::vector<std::string> labels;
  size_t at = 0;
  while (at < filter.size()) {
    const size_t bar = filter.find('|', at);
    // Each label is followed by its pattern, and an empty label ends the list. So "Text
    // (*.txt)|*.txt|All Files (*.*)|*.*||" gives two labels, and the closing "||" stops the loop.
    if (bar == std::string::npos || bar == at) break;
    labels.push_back(filter.substr(at, bar - at));
    const size_t next = filter.find('|', bar + 1);
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return labels;
}

}  // namespace

std::optional<std::string> GetSaveFileName(WindowHandle owner, const SaveFileRequest& request) {
  std::string folder = request.folder;
  std::string name = request.file_name;
  const std::vector<std::string> types = FilterLabels(request.filter);
  for (;;) {
    DialogRequest dialog;
    dialog.dialog = kSaveFileDialog;
    dialog.caption = request.caption;
    dialog.Text("Save in:").Text(folder).Text("File name:").Edit(kSaveFileNameId, name);
    if (!types.empty()) dialog.Text("Save as type:").Choice(kSaveFileTypeId, types, 0);
    dialog.Button(IDOK, "&Save").Button(IDCANCEL, "Cancel");
    const DialogResult result = ShowDialog(owner, dialog);
    if (result.button != IDOK) return std::nullopt;
    name = result.EditText(dialog, 0);
    if (name.empty()) continue;
    std::string path = platform::FullPathName(InFolder(folder, name));
    if (path.empty()) continue;
    const uint32_t attributes = platform::GetFileAttributes(path);
    if (attributes != platform::kInvalidFileAttributes && (attributes & platform::kAttrDirectory)) {
      // A typed name that is a folder opens that folder with an empty name instead of being
      // returned.
      folder = path;
      name.clear();
      continue;
    }
    // A chosen index of 0 or below counts as the first type, as does a filter without labels.
    const bool first_type = types.empty() || result.ChosenItem(dialog, 0) <= 0;
    if (first_type && !request.default_extension.empty() && !HasExtension(path)) {
      path += "." + request.default_extension;
    }
    if (request.ask_before_replacing &&
        platform::GetFileAttributes(path) != platform::kInvalidFileAttributes) {
      const std::string question = path + " already exists.\nDo you want to replace it?";
      if (MessageBox(owner, question, request.caption,
                     MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) {
        // Any answer but Yes shows the dialog again, keeping the folder and the typed name.
        continue;
      }
    }
    return path;
  }
}

}  // namespace kst::ui
