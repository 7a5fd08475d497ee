/*
 * Provides the process's clock on POSIX: CurrentClock returns whatever SetClock installed, or the
 * built-in RealClock while none is (passing nullptr restores it), and the atomic pointer lets any
 * thread swap or read it. The caller keeps an installed clock alive for as long as it stays set.
 * RealClock reads wall time in seconds and milliseconds, plus a monotonic 32-bit millisecond tick,
 * and LocalTime and MakeLocalTime convert through the C library's local time zone.
 */
#include <time.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace kst::platform {
namespace {
RealClock real_clock;
std::atomic<Clock*> current_clock{nullptr};
}  // namespace

Clock& CurrentClock() {
  Clock* c = current_clock.load();
  return c ? *c : real_clock;
}

void SetClock(Clock* clock) { current_clock.store(clock); }

std::tm LocalTime(int64_t t) {
  time_t tt = static_cast<time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return tm;
}

int64_t MakeLocalTime(const std::tm& tm) {
  // mktime normalizes and writes back into its argument, so it works on a copy to keep the
  // caller's tm const.
  std::tm copy = tm;
  return static_cast<int64_t>(mktime(&copy));
}

int64_t RealClock::Now() const { return static_cast<int64_t>(time(nullptr)); }

int64_t RealClock::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

uint32_t RealClock::TickCount() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Milliseconds on the monotonic clock since an unspecified start; the cast keeps the low 32
  // bits, so the tick wraps after about 49.7 days, and differences taken in uint32_t arithmetic
  // stay right across one wrap.
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void RealClock::SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace kst::platform
