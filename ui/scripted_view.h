// A view that answers dialogs from a script and records a transcript.
//
// Script: one rule per line, "<match> => <answer>", blank lines and lines
// starting with "#" ignored (docs/ui.md has the full grammar). A rule answers
// once unless it ends with "always"; rules are tried in file order.
//   dialog:1152 => IDOK radio=1 edit="alice"
//   caption:"Question" => IDYES
//   text:"stop the scan" => IDNO always
// A dialog no rule answers gets its cancel answer, marked "unanswered".
//
// Transcript: one JSON object per line, e.g.
//   {"event":"dialog","dialog":"MessageBox","caption":"Question",
//    "text":"...","buttons":["&Yes","&No"],"answer":6}
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ui/view.h"

namespace kst::ui {

class ScriptedView final : public View {
 public:
  // Empty script: every dialog gets its cancel answer. `transcript_path` is a
  // host path ("" for none), appended to line by line.
  ScriptedView(std::string_view script_text, std::string transcript_path);
  ~ScriptedView() override;
  // Reads the script from a host file; false when it cannot be read or parsed,
  // with the reason in *error.
  static std::unique_ptr<ScriptedView> FromFile(const std::string& script_path,
                                                std::string transcript_path,
                                                std::string* error);

  // Parse errors of the script text ("line 3: ...").
  const std::vector<std::string>& errors() const { return errors_; }
  // The transcript lines written so far (also kept when there is no file).
  std::vector<std::string> transcript() const;

  DialogResult ShowDialog(app::WindowHandle owner, const DialogRequest& request) override;
  void OpenWindow(app::WindowHandle window, const DialogRequest& request) override;
  void SetItemText(app::WindowHandle window, int item_id, std::string_view text) override;
  void ShowWindow(app::WindowHandle window, bool visible) override;
  void CloseWindow(app::WindowHandle window) override;

  struct Rule;

 private:
  void Record(std::string line);

  std::vector<Rule> rules_;  // guarded by mutex_
  std::vector<std::string> errors_;
  std::string transcript_path_;
  std::vector<std::string> transcript_;  // guarded by mutex_
  // Guards the rules' use counts and the transcript.
  mutable std::mutex mutex_;
};

}  // namespace kst::ui
