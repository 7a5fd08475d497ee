// A view for people without a display: dialogs are printed on the terminal
// and answered by typing. End of input answers with the dialog's cancel answer.
#pragma once

#include <cstdio>

#include "ui/view.h"

namespace kst::ui {

class ConsoleView final : public View {
 public:
  // Streams are not owned; defaults are the process's stdin and stderr.
  explicit ConsoleView(std::FILE* in = stdin, std::FILE* out = stderr) : in_(in), out_(out) {}

  DialogResult ShowDialog(app::WindowHandle owner, const DialogRequest& request) override;
  void OpenWindow(app::WindowHandle window, const DialogRequest& request) override;
  void SetItemText(app::WindowHandle window, int item_id, std::string_view text) override;
  void ShowWindow(app::WindowHandle window, bool visible) override;
  void CloseWindow(app::WindowHandle window) override;

 private:
  std::FILE* in_;
  std::FILE* out_;
};

}  // namespace kst::ui
