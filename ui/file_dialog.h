// The save-as dialog of the shell (GetSaveFileName), as a dialog of the UI
// port: a folder, a file name that may be typed as a name in that folder or
// as a full path, and the filter's types.
#pragma once

#include <optional>
#include <string>

#include "ui/event_loop.h"

namespace kst::ui {

inline constexpr char kSaveFileDialog[] = "SaveFile";
inline constexpr int kSaveFileNameId = 1152;
inline constexpr int kSaveFileTypeId = 1136;

struct SaveFileRequest {
  std::string caption;
  // Pairs of label and pattern separated by "|", ending in "||", as the
  // framework's filter strings: "Text (*.txt)|*.txt|All Files (*.*)|*.*||".
  std::string filter;
  std::string folder;     // where the dialog opens (Windows path)
  std::string file_name;  // proposed
  // Added to a name typed without an extension while the first type is
  // chosen ("exe", without the period); empty: none.
  std::string default_extension;
  // An existing file is only chosen after "Do you want to replace it?".
  bool ask_before_replacing = true;
};

// The chosen file's full Windows path; nullopt when cancelled. A name that
// names a folder opens that folder instead.
std::optional<std::string> GetSaveFileName(WindowHandle owner, const SaveFileRequest& request);

}  // namespace kst::ui
