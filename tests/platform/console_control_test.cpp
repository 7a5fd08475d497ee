// Console control events from the host's signals, delivered to handlers on
// the port's thread.
#include "platform/console_control.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace kst::platform {
namespace {

// A value of -1 means no event has arrived yet, and WaitForEvent polls for it to turn
// non-negative.
std::atomic<int> g_last_event{-1};
std::atomic<int> g_inner_calls{0};
std::atomic<int> g_outer_calls{0};

// Returning false passes the event on, so any call here shows that the handling went past the
// handler that took it.
bool Declines(uint32_t event) {
  ++g_inner_calls;
  return false;
}
bool Takes(uint32_t event) {
  ++g_outer_calls;
  g_last_event = static_cast<int>(event);
  return true;
}

// Polls up to 500 times at 10 ms, about five seconds, because the handlers run on another thread
// after raise returns.
bool WaitForEvent() {
  for (int i = 0; i < 500 && g_last_event < 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return g_last_event >= 0;
}

TEST(ConsoleControlTest, SignalsArriveAsEventsTheLastHandlerFirst) {
  // Declines is installed first and Takes second, so Takes runs first on every event and Declines
  // should never be reached.
  ASSERT_TRUE(SetConsoleCtrlHandler(Declines, true));
  ASSERT_TRUE(SetConsoleCtrlHandler(Takes, true));
  struct Case {
    int signal;
    uint32_t event;
  };
  for (const Case& c : {Case{SIGINT, kCtrlCEvent}, Case{SIGHUP, kCtrlCloseEvent},
                        Case{SIGTERM, kCtrlShutdownEvent}}) {
    // Reset before each raise so the previous case's event cannot satisfy the wait.
    g_last_event = -1;
    ASSERT_EQ(raise(c.signal), 0);
    ASSERT_TRUE(WaitForEvent()) << c.signal;
    EXPECT_EQ(g_last_event, static_cast<int>(c.event)) << c.signal;
  }
  EXPECT_EQ(g_outer_calls, 3);
  EXPECT_EQ(g_inner_calls, 0) << "a handler that takes the event ends the handling";
  EXPECT_TRUE(SetConsoleCtrlHandler(Takes, false));
  // Removing a handler that is no longer installed reports failure.
  EXPECT_FALSE(SetConsoleCtrlHandler(Takes, false));
  EXPECT_TRUE(SetConsoleCtrlHandler(Declines, false));
}

TEST(ConsoleControlDeathTest, WhenNoHandlerTakesItTheSignalEndsTheProcess) {
  // The threadsafe style starts the child afresh rather than forking a process that already has
  // the port's thread running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal : {SIGINT, SIGTERM}) {
    // The sleep gives the signal time to end the child before _exit(0) runs, and a normal exit
    // fails KilledBySignal.
    EXPECT_EXIT(
        {
          SetConsoleCtrlHandler(Declines, true);
          raise(signal);
          std::this_thread::sleep_for(std::chrono::seconds(10));
          _exit(0);
        },
        ::testing::KilledBySignal(signal), "")
        << signal;
  }
}

}  // namespace
}  // namespace kst::platform
