/*
 * Chooses the view in force: the one installed with SetView, else one picked once from the display
 * front end or the environment variables. The installed pointer is atomic, so SetView and
 * CurrentView do not race. The fallback view is made on first use and kept for the whole process.
 */
#include "ui/view.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/console_view.h"
#include "ui/front_end.h"
#include "ui/scripted_view.h"

namespace kst::ui {

namespace {

std::atomic<View*> g_installed{nullptr};

// An unset variable reads as "", the same as one set empty.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The front end's view lives as long as the process; this one only passes on.
class DisplayView final : public View {
 public:
  // Holds only a reference, so the unique_ptr returned by ViewFromEnvironment can be destroyed
  // without touching the front end's view.
  explicit DisplayView(View& view) : view_(view) {}
  DialogResult ShowDialog(WindowHandle owner, const DialogRequest& request) override {
    return view_.ShowDialog(owner, request);
  }
  void OpenWindow(WindowHandle window, const DialogRequest& request) override {
    view_.OpenWindow(window, request);
  }
  void SetItemText(WindowHandle window, int item_id, std::string_view text) override {
    view_.SetItemText(window, item_id, text);
  }
  void ShowWindow(WindowHandle window, bool visible) override { view_.ShowWindow(window, visible); }
  void CloseWindow(WindowHandle window) override { view_.CloseWindow(window); }
  void TrayChanged(std::string_view change, const TrayIconData& data,
                   const TrayMenu& menu) override {
    view_.TrayChanged(change, data, menu);
  }

 private:
  View& view_;
};

}  // namespace

std::unique_ptr<View> ViewFromEnvironment() {
  const std::string kind = Env("KESTREL_UI");
  const std::string script = Env("KESTREL_UI_SCRIPT");
  const std::string transcript = Env("KESTREL_UI_TRANSCRIPT");
  // A script alone is enough: with KESTREL_UI unset and KESTREL_UI_SCRIPT set, the scripted view
  // is used. KESTREL_UI=scripted without a script gives one with an empty script.
  if (kind == "scripted" || (kind.empty() && !script.empty())) {
    std::string error;
    std::unique_ptr<ScriptedView> view;
    if (!script.empty()) view = ScriptedView::FromFile(script, transcript, &error);
    if (!view) {
      // Without its answers every dialog gets its cancel answer: the safe choice.
      if (!error.empty()) std::fprintf(stderr, "KESTREL_UI_SCRIPT: %s\n", error.c_str());
      view = std::make_unique<ScriptedView>("", transcript);
    }
    return view;
  }
  if (DisplayWanted()) {
    if (FrontEnd* front_end = DisplayFrontEnd()) return std::make_unique<DisplayView>(front_end->Dialogs());
    return std::make_unique<ConsoleView>();
  }
  // Reached only when no display is wanted; any kind other than console is reported before the
  // console is used.
  if (!kind.empty() && kind != "console") {
    std::fprintf(stderr, "KESTREL_UI=%s is not known here; using the console\n", kind.c_str());
  }
  return std::make_unique<ConsoleView>();
}

namespace {

View& DefaultView() {
  // Lives for the whole process, like the windows it stands for.
  static View* view = [] {
    if (FrontEnd* front_end = DisplayFrontEnd()) return &front_end->Dialogs();
    return ViewFromEnvironment().release();
  }();
  return *view;
}

}  // namespace

View& CurrentView() {
  View* view = g_installed.load();
  return view ? *view : DefaultView();
}

void SetView(View* view) { g_installed.store(view); }

DialogResult ShowDialog(ui::WindowHandle owner, const DialogRequest& request) {
  return CurrentView().ShowDialog(owner, request);
}

}  // namespace kst::ui
