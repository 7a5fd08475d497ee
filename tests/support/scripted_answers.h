// The scripted view for a test that changes its answers as it goes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ui/scripted_view.h"
#include "ui/view.h"

namespace kst::testing {

class ScriptedAnswers {
 public:
  ScriptedAnswers() = default;
  ~ScriptedAnswers() { Stop(); }
  ScriptedAnswers(const ScriptedAnswers&) = delete;
  ScriptedAnswers& operator=(const ScriptedAnswers&) = delete;

  // Puts in force a fresh view answering from `script` (docs/ui.md).
  void Answer(std::string_view script) {
    ui::SetView(nullptr);
    view_ = std::make_unique<ui::ScriptedView>(script, "");
    ui::SetView(view_.get());
  }
  // Takes the view out of force.
  void Stop() {
    if (!view_) return;
    ui::SetView(nullptr);
    view_.reset();
  }
  // Every transcript line so far, joined by line feeds.
  std::string Transcript() const {
    std::string text;
    for (const std::string& line : view_->transcript()) text += line + "\n";
    return text;
  }
  const ui::ScriptedView& view() const { return *view_; }

 private:
  std::unique_ptr<ui::ScriptedView> view_;
};

}  // namespace kst::testing
