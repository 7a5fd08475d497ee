#include "ui/plain_event_loop.h"

#include <chrono>

#include "platform/clock.h"

namespace kst::ui {

int64_t PlainEventLoop::NowMs() const {
  // Timers follow the tick count, which wall-clock changes do not move.
  return WidenTickLocked(platform::CurrentClock().TickCount());
}

bool PlainEventLoop::WaitForWork(std::unique_lock<std::mutex>& lock,
                                 std::optional<int64_t> deadline_ms) {
  if (!deadline_ms) {
    wake_.wait(lock);
    return true;
  }
  const int64_t wait = *deadline_ms - NowMs();
  if (wait > 0) wake_.wait_for(lock, std::chrono::milliseconds(wait));
  return true;
}

}  // namespace kst::ui
