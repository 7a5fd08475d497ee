// The event loop for headless runs: real time from the clock port, waits on
// a condition variable until the next timer is due or a message arrives.
#pragma once

#include "ui/queue_event_loop.h"

namespace kst::ui {

class PlainEventLoop final : public QueueEventLoop {
 protected:
  int64_t NowMs() const override;
  bool WaitForWork(std::unique_lock<std::mutex>& lock, std::optional<int64_t> deadline_ms) override;
};

}  // namespace kst::ui
