#include "ui/qt/modal_wait.h"

#include <QEventLoop>

#include "ui/qt/qt_event_loop.h"

namespace kst::ui::qt {

bool ModalWait::Run() {
  if (finished_) return true;
  EventLoop& loop = CurrentEventLoop();
  if (dynamic_cast<QtEventLoop*>(&loop) == nullptr || !loop.IsLoopThread()) {
    // The loop in force does not ride on Qt's here (a program without a
    // panel), so it has no quit request to heed: Qt's own wait does.
    QEventLoop wait;
    qt_wait_ = &wait;
    wait.exec();
    qt_wait_ = nullptr;
    return true;
  }
  loop_ = &loop;
  window_ = loop.CreateWindow([](WindowHandle, uint32_t, WParam, LParam) -> LResult { return 0; });
  loop.RunModal(window_);
  window_ = 0;
  return finished_;
}

void ModalWait::Finish() {
  finished_ = true;
  if (window_ != 0) loop_->EndModal(window_, 1);
  if (qt_wait_ != nullptr) qt_wait_->quit();
}

}  // namespace kst::ui::qt
