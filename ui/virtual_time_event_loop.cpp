#include "ui/virtual_time_event_loop.h"

#include <chrono>

namespace kst::ui {

// Like Windows timers, ours follow the tick count: a test that sets the
// date back or forward must not stall or hurry them.
int64_t VirtualTimeEventLoop::NowMs() const { return WidenTickLocked(clock_->TickCount()); }

void VirtualTimeEventLoop::RunFor(int64_t ms) {
  if (!IsLoopThread()) return;
  {
    std::lock_guard lock(mutex_);
    run_until_ms_ = NowMs() + ms;
  }
  PumpUntil([] { return false; });
  std::lock_guard lock(mutex_);
  run_until_ms_.reset();
}

void VirtualTimeEventLoop::RunUntilIdle() {
  if (!IsLoopThread()) return;
  while (DispatchOne()) {
  }
}

bool VirtualTimeEventLoop::WaitForWork(std::unique_lock<std::mutex>& lock,
                                       std::optional<int64_t> deadline_ms) {
  const int64_t now = NowMs();
  // Only the outermost pump of RunFor stops at its end; a modal loop nested
  // in a handler runs on, as the handler has not returned yet.
  if (run_until_ms_ && pump_depth() == 1 && (!deadline_ms || *deadline_ms > *run_until_ms_)) {
    if (*run_until_ms_ > now) clock_->AdvanceMs(*run_until_ms_ - now);
    return false;
  }
  if (deadline_ms) {
    if (*deadline_ms > now) clock_->AdvanceMs(*deadline_ms - now);
    return true;
  }
  // No timer can move time on: only another thread can bring work.
  wake_.wait_for(lock, std::chrono::milliseconds(stall_limit_ms_),
                 [&] { return WorkReadyLocked(); });
  return WorkReadyLocked();
}

}  // namespace kst::ui
