// The event loop on Qt's own loop: window timers and posted messages of the
// UI port run between Qt's events, and keep running under Qt's nested loops
// (a dialog's exec, a menu, a drag).
//
// The queue, the timers and the modal nesting are QueueEventLoop's; this
// class only decides how to wait: in a QEventLoop that work wakes, with a
// QTimer set to the next timer's deadline.
#pragma once

#include <atomic>
#include <memory>

#include "ui/queue_event_loop.h"

class QEventLoop;
class QObject;
class QTimer;

namespace kst::ui::qt {

class QtEventLoop final : public QueueEventLoop {
 public:
  // Needs the application object; lives on the thread that makes it.
  QtEventLoop();
  ~QtEventLoop() override;

 protected:
  int64_t NowMs() const override;
  bool WaitForWork(std::unique_lock<std::mutex>& lock, std::optional<int64_t> deadline_ms) override;
  void OnWake() override;

 private:
  // Runs on the loop thread whenever work may be due.
  void Serve();
  void ArmDeadline();

  std::unique_ptr<QObject> pump_;
  QTimer* deadline_ = nullptr;  // child of pump_
  std::atomic<bool> wake_posted_{false};
  // The QEventLoop that WaitForWork runs, and the Qt loop level it runs at.
  QEventLoop* waiter_ = nullptr;
  int waiter_level_ = -1;
};

}  // namespace kst::ui::qt
