// A view that answers dialogs from a script and records a transcript.
//
// Script: one rule per line, "<match...> => <answer...>"; blank lines and
// lines starting with "#" are ignored. docs/ui.md has the full grammar.
//   dialog:1152 => IDOK radio=1
//   caption:"Question" text:"uninstall" => IDYES
//   text:"stop the scan" => IDNO always
//   window:1175 => IDCANCEL
// Rules are tried in file order; a rule answers once unless it says "always"
// or "times=N". A modal dialog that no rule answers gets its cancel answer
// and is marked "unanswered" in the transcript. Non-modal windows are only
// answered by "window:" rules, with a WM_COMMAND posted to the window.
//
// Transcript: one JSON object per line, e.g.
//   {"event":"dialog","dialog":"MessageBox","caption":"Question",
//    "text":"...","buttons":["&Yes","&No"],"answer":6}
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ui/view.h"

namespace kst::ui {

class ScriptedView final : public View {
 public:
  // An empty script gives every dialog its cancel answer. `transcript_path`
  // is a host file appended to line by line ("" for none).
  ScriptedView(std::string_view script_text, std::string transcript_path);
  ~ScriptedView() override;
  ScriptedView(const ScriptedView&) = delete;
  ScriptedView& operator=(const ScriptedView&) = delete;

  // Reads the script from a host file; nullptr with the reason in *error when
  // the file cannot be read or a rule cannot be parsed.
  static std::unique_ptr<ScriptedView> FromFile(const std::string& script_path,
                                                std::string transcript_path, std::string* error);

  // Problems of the script text ("line 3: ..."); the rules in error are left out.
  const std::vector<std::string>& errors() const { return errors_; }
  // The transcript lines so far when there is no transcript file (or it could
  // not be opened); with a file, read the file.
  std::vector<std::string> transcript() const;

  DialogResult ShowDialog(ui::WindowHandle owner, const DialogRequest& request) override;
  void OpenWindow(ui::WindowHandle window, const DialogRequest& request) override;
  void SetItemText(ui::WindowHandle window, int item_id, std::string_view text) override;
  void ShowWindow(ui::WindowHandle window, bool visible) override;
  void CloseWindow(ui::WindowHandle window) override;
  void TrayChanged(std::string_view change, const TrayIconData& data,
                   const TrayMenu& menu) override;

  struct Rule;

 private:
  // Takes one use of the first rule that matches; nullptr when none does.
  const Rule* TakeRuleLocked(const DialogRequest& request, bool window);
  void RecordLocked(const std::string& line);
  std::string WindowNameLocked(ui::WindowHandle window) const;

  // Guards everything below.
  mutable std::mutex mutex_;
  std::vector<Rule> rules_;
  std::vector<std::string> errors_;
  std::FILE* transcript_file_ = nullptr;
  std::vector<std::string> transcript_;
  std::map<ui::WindowHandle, std::string> window_names_;
};

}  // namespace kst::ui
