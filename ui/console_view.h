// A view for people without a display: dialogs are printed on the terminal
// and answered by typing, while the event loop keeps running. End of input,
// or the loop told to quit, answers with the dialog's cancel answer.
#pragma once

#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "ui/console_input.h"
#include "ui/view.h"

namespace kst::ui {

class ConsoleView final : public View {
 public:
  // Streams are not owned; defaults are the process's stdin and stderr.
  explicit ConsoleView(std::FILE* in = stdin, std::FILE* out = stderr) : input_(in), out_(out) {}

  DialogResult ShowDialog(ui::WindowHandle owner, const DialogRequest& request) override;
  void OpenWindow(ui::WindowHandle window, const DialogRequest& request) override;
  void SetItemText(ui::WindowHandle window, int item_id, std::string_view text) override;
  void ShowWindow(ui::WindowHandle window, bool visible) override;
  void CloseWindow(ui::WindowHandle window) override;

 private:
  // One answer line; false when there is none to wait for.
  bool ReadLine(std::string* line);

  ConsoleInput input_;
  std::FILE* out_;
  std::mutex mutex_;
  std::map<ui::WindowHandle, std::set<int>> bars_;  // progress items of the open windows
  std::map<ui::WindowHandle, std::string> headers_;  // captions of blank windows, not yet shown
};

}  // namespace kst::ui
