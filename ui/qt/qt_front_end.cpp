// kst_qt.dll: the front end that ui/front_end.h loads when a display is wanted.
#include <QApplication>
#include <memory>

#include "ui/front_end.h"
#include "ui/qt/panel/panel_window.h"
#include "ui/qt/qt_application.h"
#include "ui/qt/qt_event_loop.h"
#include "ui/qt/qt_tray_view.h"
#include "ui/qt/qt_view.h"
#include "ui/qt/skin_pictures.h"
#include "ui/skin_archive.h"

namespace kst::ui::qt {
namespace {

class QtFrontEnd final : public FrontEnd {
 public:
  // pictures_ is declared before view_, so it is built first and already exists when the view's
  // picture lambda runs.
  QtFrontEnd()
      : pictures_(SkinArchive::Installed()),
        view_([this](const std::string& name) { return pictures_.Picture(name); }) {}

  // Made on first use; QtEventLoop needs the application object, which KstFrontEnd creates before
  // any front end exists.
  EventLoop& Loop() override {
    if (!loop_) loop_ = std::make_unique<QtEventLoop>();
    return *loop_;
  }
  View& Dialogs() override { return view_; }
  // The panel's open callback hands the switchboard's window to the tray, making the tray if
  // needed, so tray clicks and "TaskbarCreated" are posted there.
  PanelView& Panel() override {
    if (!panel_)
      panel_ = std::make_unique<PanelWindow>(pictures_, view_,
                                             [this](WindowHandle owner) { TrayIcon().SetOwner(owner); });
    return *panel_;
  }
  TrayView& Tray() override { return TrayIcon(); }

 private:
  QtTrayView& TrayIcon() {
    if (!tray_) tray_ = std::make_unique<QtTrayView>();
    return *tray_;
  }

  SkinPictures pictures_;
  QtView view_;
  std::unique_ptr<QtEventLoop> loop_;
  std::unique_ptr<QtTrayView> tray_;
  // Members are destroyed in reverse order: the panel goes first, while pictures_ and view_, which
  // it refers to, still exist.
  std::unique_ptr<PanelWindow> panel_;
};

}  // namespace
}  // namespace kst::ui::qt

extern "C" __attribute__((visibility("default"))) kst::ui::FrontEnd* KstFrontEnd() {
  // Made once, on the first caller's thread, which then owns every widget.
  static kst::ui::FrontEnd* front_end = []() -> kst::ui::FrontEnd* {
    // A failed start is cached as null, so later calls return null without trying to open a
    // display again.
    if (kst::ui::qt::EnsureApplication() == nullptr) return nullptr;
    return new kst::ui::qt::QtFrontEnd();
  }();
  return front_end;
}
