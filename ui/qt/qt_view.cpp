/*
 * Shows the program's dialogs with Qt. ShowDialog runs a modal question and blocks until it is
 * answered, while OpenWindow, SetItemText, ShowWindow and CloseWindow manage modeless windows kept
 * by handle in windows_. Every call is moved onto the thread that owns gui_, which is the thread
 * that built the view; only ShowDialog and SetOwnerWidget wait for the work to finish. owners_
 * maps handles to widgets, such as the panel, so that questions stand over them.
 */
#include "ui/qt/qt_view.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include "ui/qt/dialog_window.h"
#include "ui/qt/modal_wait.h"

namespace kst::ui::qt {

namespace {

// The frame's bottom-right corner on that of the screen's free area, so the
// window stands above a task bar at the bottom. Before the window manager has
// framed the window its frame is its own size; it is placed again once shown.
void PlaceBottomRight(QWidget* window) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QSize frame = window->frameGeometry().size();
  // QRect's right and bottom are inclusive, hence the +1: on a free area at x 0 and 1920 wide,
  // right is 1919, so a 400-wide frame goes to x 1520.
  window->move(area.right() + 1 - frame.width(), area.bottom() + 1 - frame.height());
}

}  // namespace

QtView::QtView(PictureSource pictures) : pictures_(std::move(pictures)), gui_(new QObject()) {}

QtView::~QtView() {
  // Deleting a null entry does nothing, so windows that are already gone need no check.
  for (auto& [handle, window] : windows_) delete window.data();
  delete gui_;
}

void QtView::OnGuiThread(std::function<void()> work, bool wait) const {
  // On the owning thread the work runs at once, whatever `wait` says. Queued work without a wait
  // must own everything it captures, which is why the non-waiting callers capture by value.
  if (QThread::currentThread() == gui_->thread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(gui_, std::move(work),
                            wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

void QtView::SetOwnerWidget(WindowHandle window, QWidget* widget) {
  OnGuiThread([this, window, widget] { owners_[window] = widget; }, true);
}

DialogWindow* QtView::Window(WindowHandle window) const {
  const auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.data();
}

// A modeless window opened here takes precedence over a widget registered with SetOwnerWidget; a
// registered widget that is hidden or gone gives null.
QWidget* QtView::OwnerWidget(WindowHandle owner) const {
  if (owner != 0) {
    if (DialogWindow* window = Window(owner)) return window;
    const auto it = owners_.find(owner);
    if (it != owners_.end() && it->second && it->second->isVisible()) return it->second.data();
  }
  // Without a visible owner a dialog stands on its own, centred on the screen.
  return nullptr;
}

QPixmap QtView::Background(const DialogRequest& request) const {
  // Without a picture source or a background name the dialog gets a null pixmap.
  return pictures_ && !request.background.empty() ? pictures_(request.background) : QPixmap();
}

DialogResult QtView::ShowDialog(WindowHandle owner, const DialogRequest& request) {
  DialogResult result;
  OnGuiThread(
      [&] {
        // The dialog lives on this lambda's stack, and the lambda captures by reference; this
        // works because the call waits until the lambda has returned.
        DialogWindow dialog(request, 0, Background(request), OwnerWidget(owner));
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.adjustSize();
        // Only a dialog without an owner is centred by hand on the primary screen's free area.
        if (dialog.parentWidget() == nullptr) {
          if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = dialog.frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            dialog.move(frame.topLeft());
          }
        }
        ModalWait wait;
        QObject::connect(&dialog, &QDialog::finished, &dialog, [&wait] { wait.Finish(); });
        dialog.show();
        // Run returns true when the dialog finished normally and false when a quit request ended
        // the wait.
        if (wait.Run()) {
          result = dialog.Result();
          return;
        }
        // The program is told to end: the question goes with its cancel answer.
        dialog.hide();
        // A fresh result, so nothing the user half-entered comes back with the cancel answer.
        result = DialogResult();
        result.button = request.cancel_button;
        result.unanswered = true;
      },
      true);
  return result;
}

void QtView::OpenWindow(WindowHandle window, const DialogRequest& request) {
  OnGuiThread(
      [this, window, request] {
        // Reusing a handle deletes the window it had before; an unknown handle gives null, and
        // deleting that does nothing.
        delete Window(window);
        auto* dialog = new DialogWindow(request, window, Background(request), nullptr);
        dialog->setWindowModality(Qt::NonModal);
        windows_[window] = dialog;
        dialog->adjustSize();
        const bool corner = request.placement == Placement::kBottomRight;
        // Placed twice: first with the window's own size, and again after show, when the frame may
        // include the window manager's decoration.
        if (corner) PlaceBottomRight(dialog);
        dialog->show();
        if (corner) PlaceBottomRight(dialog);
        dialog->raise();
        dialog->activateWindow();
      },
      false);
}

void QtView::SetItemText(WindowHandle window, int item_id, std::string_view text) {
  OnGuiThread(
      [this, window, item_id, copy = std::string(text)] {
        if (DialogWindow* dialog = Window(window)) dialog->SetItemText(item_id, copy);
      },
      false);
}

void QtView::ShowWindow(WindowHandle window, bool visible) {
  OnGuiThread(
      [this, window, visible] {
        if (DialogWindow* dialog = Window(window)) dialog->setVisible(visible);
      },
      false);
}

void QtView::CloseWindow(WindowHandle window) {
  OnGuiThread(
      [this, window] {
        const auto it = windows_.find(window);
        if (it == windows_.end()) return;
        DialogWindow* dialog = it->second.data();
        // Erased before deletion, so later calls on the handle find no window; deleteLater defers
        // the delete until control returns to the event loop.
        windows_.erase(it);
        if (dialog) {
          dialog->hide();
          dialog->deleteLater();
        }
      },
      false);
}

}  // namespace kst::ui::qt
