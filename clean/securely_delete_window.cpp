/*
 * Sets up the generic drop-list window for Securely Delete: its dialog, title, background image,
 * texts and button label. Its handler passes the listed paths and the window to SecurelyDelete.
 */
#include "clean/securely_delete_window.h"

#include "clean/securely_delete.h"

namespace kst::clean {

SecurelyDeleteWindow::SecurelyDeleteWindow(std::vector<std::string> preset_paths)
    : DropListWindow(
          {kSecurelyDeleteDialog, "Securely Delete", "bkimage\\tlb_09.bmp",
           "The following objects will be irrecoverably deleted by [Securely Delete].",
           "&Securely Delete", "Drag files and folders into this list for [Securely Delete].",
           "Note: You can also select files/folders and then right-click to select [Securely "
           "Delete]."},
          [](const std::vector<std::string>& paths, ui::WindowHandle window) {
            return SecurelyDelete(paths, window);
          },
          std::move(preset_paths)) {}

}  // namespace kst::clean
