/*
 * Gives the plain loop a millisecond clock and waits for posted work or for the nearest deadline.
 */
#include "app/plain_event_loop.h"

#include <chrono>

#include "platform/clock.h"

namespace kst::app {

int64_t PlainEventLoop::NowMs() const {
  // Timers follow the tick count, which wall-clock changes do not move.
  const uint32_t tick = platform::CurrentClock().TickCount();
  // Adding the unsigned difference of ticks lets the clock run on across a wrap of the 32-bit tick
  // count.
  if (started_) elapsed_ms_ += static_cast<uint32_t>(tick - last_tick_);
  started_ = true;
  last_tick_ = tick;
  return elapsed_ms_;
}

bool PlainEventLoop::WaitForWork(std::unique_lock<std::mutex>& lock,
                                 std::optional<int64_t> deadline_ms) {
  if (!deadline_ms) {
    wake_.wait(lock);
    return true;
  }
  // A deadline already passed gives a wait of zero or less, and the call returns at once without
  // waiting.
  const int64_t wait = *deadline_ms - NowMs();
  if (wait > 0) wake_.wait_for(lock, std::chrono::milliseconds(wait));
  return true;
}

}  // namespace kst::app
