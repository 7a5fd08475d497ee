// The UI port's view on a display: modal dialogs and message boxes as
// DialogWindows waited for in the event loop's modal loop, and the event-loop windows that controllers
// open mirrored as non-modal DialogWindows.
//
// Callable from any thread: the widgets live on the thread of the
// application object, and calls from elsewhere are handed to it (a modal
// dialog waits for its answer; window changes are queued in order).
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>

#include "ui/view.h"

namespace kst::ui::qt {

class DialogWindow;

class QtView final : public View {
 public:
  // Pictures behind dialogs come from here (the skin); may return null.
  using PictureSource = std::function<QPixmap(const std::string& name)>;
  explicit QtView(PictureSource pictures = {});
  ~QtView() override;

  DialogResult ShowDialog(WindowHandle owner, const DialogRequest& request) override;
  void OpenWindow(WindowHandle window, const DialogRequest& request) override;
  void SetItemText(WindowHandle window, int item_id, std::string_view text) override;
  void ShowWindow(WindowHandle window, bool visible) override;
  void CloseWindow(WindowHandle window) override;

  // A widget that stands for an event-loop window of its own (the panel),
  // so dialogs owned by that window open over it.
  void SetOwnerWidget(WindowHandle window, QWidget* widget);
  // The dialog window mirroring `window`, if open (for tests and the panel).
  DialogWindow* Window(WindowHandle window) const;

 private:
  QWidget* OwnerWidget(WindowHandle owner) const;
  QPixmap Background(const DialogRequest& request) const;
  // Runs `work` on the widgets' thread: waits for it when `wait`.
  void OnGuiThread(std::function<void()> work, bool wait) const;

  PictureSource pictures_;
  QObject* gui_ = nullptr;  // lives on the widgets' thread
  std::map<WindowHandle, QPointer<DialogWindow>> windows_;
  std::map<WindowHandle, QPointer<QWidget>> owners_;
};

}  // namespace kst::ui::qt
