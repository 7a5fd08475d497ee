// Clock port: wall time, tick count and sleep, with a fake for tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

namespace kst::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since 1970-01-01 UTC (time()).
  virtual int64_t Now() const = 0;
  // Milliseconds since 1970, for sub-second ordering.
  virtual int64_t NowMs() const = 0;
  // GetTickCount: milliseconds since an arbitrary start, 32-bit, wraps.
  virtual uint32_t TickCount() const = 0;
  virtual void SleepMs(uint32_t ms) = 0;
};

// The clock in force for this process: the real clock unless a test installed
// another with SetClock. Not owned; pass nullptr to restore the real clock.
Clock& CurrentClock();
void SetClock(Clock* clock);

// Local broken-down time of `t` (localtime_r), and its inverse (mktime).
std::tm LocalTime(int64_t t);
int64_t MakeLocalTime(const std::tm& tm);

class RealClock final : public Clock {
 public:
  int64_t Now() const override;
  int64_t NowMs() const override;
  uint32_t TickCount() const override;
  void SleepMs(uint32_t ms) override;
};

// Deterministic clock: time moves only through AdvanceMs/SetNowMs; SleepMs
// advances it. Thread-safe.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(int64_t start_ms = 1'700'000'000'000LL, uint32_t start_tick = 1000)
      : now_ms_(start_ms), tick_(start_tick) {}
  int64_t Now() const override { return now_ms_.load() / 1000; }
  int64_t NowMs() const override { return now_ms_.load(); }
  uint32_t TickCount() const override { return tick_.load(); }
  void SleepMs(uint32_t ms) override { AdvanceMs(ms); }
  void AdvanceMs(int64_t ms) {
    now_ms_ += ms;
    tick_ += static_cast<uint32_t>(ms);
  }
  // Sets the wall time (it may go backwards, as when a user sets the clock
  // back); the tick count is not affected.
  void SetNowMs(int64_t ms) { now_ms_ = ms; }

 private:
  std::atomic<int64_t> now_ms_;
  std::atomic<uint32_t> tick_;
};

}  // namespace kst::platform
