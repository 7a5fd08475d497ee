// The view side of the controller-and-view pattern, and the view in force.
//
// A front end implements View. Modal dialogs go through ShowDialog, which
// returns when the user has answered. Non-modal windows (progress windows,
// the Securely Delete window) are event-loop windows owned by their
// controller; the view mirrors them: OpenWindow when they appear, SetItemText
// when a control changes, CloseWindow when they go. User input to such a
// window reaches its controller as WM_COMMAND posted to the window.
#pragma once

#include <memory>
#include <string_view>

#include "ui/dialog.h"
#include "ui/event_loop.h"
#include "ui/tray_view.h"

namespace kst::ui {

class View {
 public:
  virtual ~View() = default;
  // Shows a modal dialog (message boxes too) owned by `owner` (0: none).
  virtual DialogResult ShowDialog(ui::WindowHandle owner, const DialogRequest& request) = 0;
  virtual void OpenWindow(ui::WindowHandle window, const DialogRequest& request) = 0;
  virtual void SetItemText(ui::WindowHandle window, int item_id, std::string_view text) = 0;
  virtual void ShowWindow(ui::WindowHandle window, bool visible) = 0;
  virtual void CloseWindow(ui::WindowHandle window) = 0;
  // The notification-area icon was added, modified or removed ("add",
  // "modify", "remove"; for a removal `data` and `menu` are empty). Views that
  // keep a record note it; the icon itself is drawn by a TrayView.
  virtual void TrayChanged(std::string_view change, const TrayIconData& data,
                           const TrayMenu& menu) {}
};

// The view in force: the one installed with SetView, else the one the
// environment chooses (docs/ui.md): KESTREL_UI=scripted with
// KESTREL_UI_SCRIPT and KESTREL_UI_TRANSCRIPT, KESTREL_UI=qt (also the
// default on a display), or KESTREL_UI=console (the default otherwise, and
// whenever the display front end cannot start). Not owned; nullptr restores.
View& CurrentView();
void SetView(View* view);

// A new view as the environment asks for it (what CurrentView falls back to).
std::unique_ptr<View> ViewFromEnvironment();

// Shortcut: CurrentView().ShowDialog.
DialogResult ShowDialog(ui::WindowHandle owner, const DialogRequest& request);

}  // namespace kst::ui
