// The event loop for tests: time is a FakeClock that only this loop moves.
// When there is nothing to do now, the clock jumps to the next timer's
// deadline, so "every 2 s" and "once after 8 s" run deterministically and
// without waiting. Messages from other threads are still waited for in real
// time, but only while no timer is set, and at most stall_limit_ms.
#pragma once

#include "platform/clock.h"
#include "ui/queue_event_loop.h"

namespace kst::ui {

class VirtualTimeEventLoop final : public QueueEventLoop {
 public:
  // `clock` is not owned and must outlive the loop.
  explicit VirtualTimeEventLoop(platform::FakeClock* clock) : clock_(clock) {}

  // Advances virtual time by `ms`, doing all work that falls due on the way
  // in time order; stops early on quit. Loop thread.
  void RunFor(int64_t ms);
  // Does all work that is ready now without moving the clock. Loop thread.
  void RunUntilIdle();
  // Real milliseconds to wait for another thread when no timer is set.
  void set_stall_limit_ms(int64_t ms) { stall_limit_ms_ = ms; }

 protected:
  int64_t NowMs() const override;
  bool WaitForWork(std::unique_lock<std::mutex>& lock, std::optional<int64_t> deadline_ms) override;

 private:
  platform::FakeClock* clock_;
  int64_t stall_limit_ms_ = 10'000;
  std::optional<int64_t> run_until_ms_;  // RunFor's end; guarded by mutex_
};

}  // namespace kst::ui
