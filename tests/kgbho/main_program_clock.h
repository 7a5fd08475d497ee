// A fake clock for the add-on's waits with the main program on it: each time
// the sleeping add-on passes a multiple of 100 ms, the answer timer ticks.
#pragma once

#include <functional>

#include "platform/clock.h"

namespace kst::kgbho::testing {

class MainProgramClock : public platform::Clock {
 public:
  // `tick` runs at every 100 ms mark; `at_ms` (optional) at every millisecond
  // with the time slept so far.
  explicit MainProgramClock(std::function<void()> tick = {},
                            std::function<void(int64_t)> at_ms = {})
      : tick_(std::move(tick)), at_ms_(std::move(at_ms)) {}

  int64_t Now() const override { return now_ms_ / 1000; }
  int64_t NowMs() const override { return now_ms_; }
  uint32_t TickCount() const override { return static_cast<uint32_t>(now_ms_ - start_ms_); }
  void SleepMs(uint32_t ms) override {
    for (uint32_t i = 0; i < ms; ++i) {
      ++now_ms_;
      if (at_ms_) at_ms_(slept());
      if (tick_ && slept() % 100 == 0) tick_();
    }
  }
  int64_t slept() const { return now_ms_ - start_ms_; }

 private:
  static constexpr int64_t kStart = 1'700'000'000'000LL;
  int64_t start_ms_ = kStart;
  int64_t now_ms_ = kStart;
  std::function<void()> tick_;
  std::function<void(int64_t)> at_ms_;
};

}  // namespace kst::kgbho::testing
