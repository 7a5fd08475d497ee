// The event loop's common machinery: window table, message queue, timers and
// modal nesting. Subclasses decide what time is and how to wait for it.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "ui/event_loop.h"

namespace kst::ui {

class QueueEventLoop : public EventLoop {
 public:
  QueueEventLoop();
  ~QueueEventLoop() override;

  WindowHandle CreateWindow(WindowProc proc) override;
  bool IsWindow(WindowHandle window) const override;
  bool DestroyWindow(WindowHandle window) override;
  bool PostMessage(WindowHandle window, uint32_t message, WParam wparam, LParam lparam) override;
  LResult SendMessage(WindowHandle window, uint32_t message, WParam wparam, LParam lparam) override;
  bool SetTimer(WindowHandle window, uintptr_t id, uint32_t period_ms) override;
  bool KillTimer(WindowHandle window, uintptr_t id) override;
  intptr_t RunModal(WindowHandle window) override;
  bool EndModal(WindowHandle window, intptr_t result) override;
  int Run() override;
  void PostQuitMessage(int exit_code) override;
  bool IsLoopThread() const override;

 protected:
  // Current time in milliseconds on the loop's own scale.
  virtual int64_t NowMs() const = 0;
  // Called on the loop thread with `lock` held when there is nothing to do
  // before `deadline_ms` (nullopt: no timer is set). Returns when work may
  // have arrived; false means "give up" (the running loop is abandoned).
  virtual bool WaitForWork(std::unique_lock<std::mutex>& lock,
                           std::optional<int64_t> deadline_ms) = 0;
  // Wakes a WaitForWork (call with the lock held or not).
  void Wake() {
    wake_.notify_all();
    OnWake();
  }
  // For loops that wait in something other than `wake_`: work arrived or a
  // timer changed. Any thread, possibly with the lock held.
  virtual void OnWake() {}

  // Does one piece of work if any is ready now; false when there was none.
  bool DispatchOne();
  // One sent or posted message, if any.
  bool DispatchMessage();
  // One due timer, if any.
  bool DispatchTimer();
  // Deadline of the earliest timer, if any.
  std::optional<int64_t> NextTimerDue() const;
  // Pumps until `done` says so (checked between pieces of work), quit, or a
  // give-up from WaitForWork. Returns false when it did not end by `done`.
  bool PumpUntil(const std::function<bool()>& done);
  // How many PumpUntil calls are running (1: the outermost). Loop thread only.
  int pump_depth() const { return pump_depth_; }
  // True when a message, a due timer or a quit request waits. Lock held.
  bool WorkReadyLocked() const;
  // A 32-bit tick count widened so it never wraps, for NowMs. Lock held.
  int64_t WidenTickLocked(uint32_t tick) const;

  // Guards every member below and the window table.
  mutable std::mutex mutex_;
  std::condition_variable wake_;

 private:
  struct Window {
    WindowProc proc;
    bool destroying = false;
    bool modal_ended = false;
    intptr_t modal_result = kModalAbandoned;
  };
  struct Posted {
    WindowHandle window;
    uint32_t message;
    WParam wparam;
    LParam lparam;
  };
  struct Sent {
    WindowHandle window;
    uint32_t message;
    WParam wparam;
    LParam lparam;
    LResult result = 0;
    bool done = false;
  };
  struct Timer {
    WindowHandle window;
    uintptr_t id;
    uint32_t period_ms;
    int64_t due_ms;
    uint64_t order;  // ties of due_ms go in the order timers were set
  };

  LResult CallProc(WindowHandle window, uint32_t message, WParam wparam, LParam lparam);
  std::shared_ptr<Window> FindLocked(WindowHandle window) const;
  std::vector<Timer>::iterator FindTimerLocked(WindowHandle window, uintptr_t id);
  void FinishSentLocked(const std::shared_ptr<Sent>& sent, LResult result);

  const std::thread::id loop_thread_;
  std::condition_variable sent_done_;
  std::map<WindowHandle, std::shared_ptr<Window>> windows_;
  std::deque<Posted> posted_;
  std::deque<std::shared_ptr<Sent>> sent_;
  std::vector<Timer> timers_;
  uint64_t timer_order_ = 0;
  bool quit_ = false;
  bool quit_taken_ = false;  // the outermost pump ended on quit_ and took it
  int quit_code_ = 0;
  int pump_depth_ = 0;
  int senders_waiting_ = 0;  // SendMessage calls from other threads not yet returned
  mutable bool tick_started_ = false;
  mutable uint32_t last_tick_ = 0;
  mutable int64_t elapsed_ms_ = 0;
};

}  // namespace kst::ui
