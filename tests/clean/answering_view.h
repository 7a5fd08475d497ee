// A view for tests: answers dialogs from a queue, records what was shown,
// and installs itself as the view in force while it lives.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/files.h"
#include "tests/support/temp_prefix.h"
#include "ui/view.h"

namespace kst::testing {

class AnsweringView final : public ui::View {
 public:
  struct Answer {
    Answer(int button = ui::IDOK, int radio = -1, std::vector<std::string> edits = {})
        : button(button), radio(radio), edits(std::move(edits)) {}
    int button;
    int radio;
    std::vector<std::string> edits;
    std::vector<bool> checks;  // empty: every check box as shown
  };

  AnsweringView() { ui::SetView(this); }
  ~AnsweringView() override { ui::SetView(nullptr); }

  // Answers in the order dialogs appear; once they run out, dialogs get
  // their cancel answer.
  AnsweringView& Then(Answer answer) {
    answers_.push_back(std::move(answer));
    return *this;
  }
  AnsweringView& Then(int button, int radio = -1) { return Then(Answer{button, radio, {}}); }
  AnsweringView& ThenChecks(int button, std::vector<bool> checks) {
    Answer answer{button};
    answer.checks = std::move(checks);
    return Then(std::move(answer));
  }

  ui::DialogResult ShowDialog(ui::WindowHandle, const ui::DialogRequest& request) override {
    shown.push_back(request);
    ui::DialogResult result;
    if (answers_.empty()) {
      result.button = request.cancel_button;
      result.unanswered = true;
      return result;
    }
    const Answer answer = answers_.front();
    answers_.pop_front();
    result.button = answer.button;
    result.radio = answer.radio;
    result.edits = answer.edits;
    result.checks = answer.checks;
    return result;
  }
  void OpenWindow(ui::WindowHandle window, const ui::DialogRequest& request) override {
    opened[window] = request;
  }
  void SetItemText(ui::WindowHandle window, int item_id, std::string_view text) override {
    items[window][item_id] = std::string(text);
  }
  void ShowWindow(ui::WindowHandle, bool) override {}
  void CloseWindow(ui::WindowHandle window) override { closed.push_back(window); }

  // Dialog names in the order shown ("MessageBox", "1152" ...).
  std::vector<std::string> DialogNames() const {
    std::vector<std::string> names;
    for (const ui::DialogRequest& r : shown) names.push_back(r.dialog);
    return names;
  }
  // Forgets queued answers and everything recorded.
  void Reset() {
    answers_.clear();
    shown.clear();
    opened.clear();
    items.clear();
    closed.clear();
  }

  std::vector<ui::DialogRequest> shown;
  std::map<ui::WindowHandle, ui::DialogRequest> opened;
  std::map<ui::WindowHandle, std::map<int, std::string>> items;
  std::vector<ui::WindowHandle> closed;

 private:
  std::deque<Answer> answers_;
};

// The diagnostic log's text so far ("" when nothing was logged).
inline std::string LogText() {
  auto host = platform::ToHostPath(core::LogFilePath());
  return host ? ReadHostFile(*host) : std::string();
}

}  // namespace kst::testing
