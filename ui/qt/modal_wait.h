// Waiting for a Qt window's answer (a dialog, a menu, the settings panel) in
// a modal loop of the event loop rather than in a Qt loop of its own: the
// loop's timers and messages keep running under it, and its quit request
// ends the wait as it ends every modal loop, so an open window never holds
// the program.
#pragma once

#include "ui/event_loop.h"

class QEventLoop;

namespace kst::ui::qt {

class ModalWait {
 public:
  ModalWait() = default;
  ModalWait(const ModalWait&) = delete;
  ModalWait& operator=(const ModalWait&) = delete;

  // Waits until Finish. False when the loop was told to quit first: the
  // caller then takes its cancel answer and puts its window away.
  bool Run();
  // Ends Run, or makes the next Run return at once. On the widgets' thread.
  void Finish();

 private:
  EventLoop* loop_ = nullptr;
  WindowHandle window_ = 0;
  QEventLoop* qt_wait_ = nullptr;
  bool finished_ = false;
};

}  // namespace kst::ui::qt
