// The Securely Delete window (dialog 1157): a drop list of files and folders
// and the button that securely deletes them all.
#pragma once

#include <string>
#include <vector>

#include "clean/drop_list_window.h"

namespace kst::clean {

inline constexpr char kSecurelyDeleteDialog[] = "1157";

class SecurelyDeleteWindow : public DropListWindow {
 public:
  // With presets the window closes after a successful run.
  explicit SecurelyDeleteWindow(std::vector<std::string> preset_paths = {});

  void PressSecurelyDelete() { Press(); }
};

}  // namespace kst::clean
