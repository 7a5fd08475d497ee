/*
 * Tests the EventLoop implementations through their window, message and timer calls. Most cases
 * use a VirtualTimeEventLoop over a FakeClock: RunFor advances virtual time and dispatches
 * whatever falls due. Each window logs what it sees, stamped with milliseconds since the fixture
 * started, so tests compare whole event logs. Other cases cover nested modal loops, destroying
 * windows and quitting during them, posts and sends from other threads, and calls allowed only on
 * the loop thread. Last come cross-thread delivery on PlainEventLoop, releasing a waiting sender
 * when a QueueEventLoop is destroyed, and installing and removing the current loop.
 */
#include "ui/event_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "ui/plain_event_loop.h"
#include "ui/queue_event_loop.h"
#include "ui/virtual_time_event_loop.h"

namespace kst::ui {
namespace {

// A message number above kWmUser, kept apart from the messages the loop itself sends.
constexpr uint32_t kWmPing = kWmUser + 1;

// A virtual-time loop over a fake clock, with a log of what each window saw
// stamped with the virtual time since the start.
class VirtualLoopTest : public ::testing::Test {
 protected:
  // start_ records the fake clock's reading at construction, so logged times count from 0.
  VirtualLoopTest() : clock_(1'000'000), loop_(&clock_) { start_ = clock_.NowMs(); }

  // Logs timer ticks as name.t<id>, pings as name.ping<wparam> and destruction as name.destroy. It
  // then passes each message to extra for actions specific to the test.
  WindowHandle Window(const std::string& name,
                      std::function<void(WindowHandle, uint32_t, WParam)> extra = nullptr) {
    return loop_.CreateWindow(
        [this, name, extra](WindowHandle w, uint32_t msg, WParam wp, LParam) -> LResult {
          if (msg == kWmTimer) Note(name + ".t" + std::to_string(wp));
          if (msg == kWmPing) Note(name + ".ping" + std::to_string(wp));
          if (msg == kWmDestroy) Note(name + ".destroy");
          if (extra) extra(w, msg, wp);
          return 0;
        });
  }
  void Note(const std::string& what) {
    // Stamps each entry with virtual time since start_, so logs read the same whatever the clock
    // started at.
    events_.push_back(std::to_string(clock_.NowMs() - start_) + " " + what);
  }

  platform::FakeClock clock_;
  VirtualTimeEventLoop loop_;
  int64_t start_;
  std::vector<std::string> events_;
};

using Events = std::vector<std::string>;

TEST_F(VirtualLoopTest, TimersOfDifferentPeriodsFireInTimeOrder) {
  const WindowHandle main = Window("main");
  const WindowHandle other = Window("other");
  ASSERT_TRUE(loop_.SetTimer(main, 100, 2000));
  ASSERT_TRUE(loop_.SetTimer(other, 104, 5000));
  loop_.RunFor(10'000);
  EXPECT_EQ(events_,
            (Events{"2000 main.t100", "4000 main.t100", "5000 other.t104", "6000 main.t100",
                    "8000 main.t100", "10000 main.t100", "10000 other.t104"}));
  // RunFor leaves the clock exactly at the end of its span, even though nothing was due at that
  // moment.
  EXPECT_EQ(clock_.NowMs() - start_, 10'000);
  events_.clear();
  loop_.RunFor(1999);  // nothing falls due before 12000
  EXPECT_TRUE(events_.empty());
}

TEST_F(VirtualLoopTest, PostedMessagesGoFirstInOrderAndBeforeTimers) {
  const WindowHandle main = Window("main");
  ASSERT_TRUE(loop_.SetTimer(main, 1, 10));
  // Moving the clock without running the loop leaves the 10 ms timer five periods overdue.
  clock_.AdvanceMs(50);  // the timer is overdue
  for (WParam i = 1; i <= 3; ++i) ASSERT_TRUE(loop_.PostMessage(main, kWmPing, i, 0));
  loop_.RunUntilIdle();
  // A late timer fires once, not once per missed period.
  EXPECT_EQ(events_, (Events{"50 main.ping1", "50 main.ping2", "50 main.ping3", "50 main.t1"}));
}

TEST_F(VirtualLoopTest, SettingATimerAgainReplacesItAndRestartsIt) {
  const WindowHandle main = Window("main");
  ASSERT_TRUE(loop_.SetTimer(main, 7, 1000));
  loop_.RunFor(600);
  // Setting id 7 again at 600 restarts its period from that moment, so the next tick comes at 600
  // + 3000 = 3600 rather than at 1000.
  ASSERT_TRUE(loop_.SetTimer(main, 7, 3000));
  loop_.RunFor(6000);
  EXPECT_EQ(events_, (Events{"3600 main.t7", "6600 main.t7"}));
  EXPECT_TRUE(loop_.KillTimer(main, 7));
  // A second KillTimer reports false because the timer is already gone.
  EXPECT_FALSE(loop_.KillTimer(main, 7));
}

TEST_F(VirtualLoopTest, TimerKilledInItsOwnHandlerFiresOnce) {
  WindowHandle main = 0;
  main = Window("main", [&](WindowHandle w, uint32_t msg, WParam id) {
    // Killing timer 104 in its own tick stops it after the tick at 8000, so it never fires at
    // 16000, while timer 100 keeps its 5000 ms rhythm.
    if (msg == kWmTimer && id == 104) loop_.KillTimer(w, 104);
  });
  ASSERT_TRUE(loop_.SetTimer(main, 104, 8000));
  ASSERT_TRUE(loop_.SetTimer(main, 100, 5000));
  loop_.RunFor(20'000);
  EXPECT_EQ(events_, (Events{"5000 main.t100", "8000 main.t104", "10000 main.t100",
                             "15000 main.t100", "20000 main.t100"}));
}

TEST_F(VirtualLoopTest, TimersIgnoreTheWallClockBeingSetBackOrForward) {
  constexpr int64_t kDayMs = 24 * 3600 * 1000;
  for (const int64_t shift : {-kDayMs, kDayMs}) {
    // Ticks are recorded rather than NowMs because the test moves the wall clock, and the expected
    // ticks at 1000 and 2000 show the timer follows elapsed ticks only.
    const uint32_t tick0 = clock_.TickCount();
    std::vector<uint32_t> fired;  // ticks since tick0
    const WindowHandle main =
        loop_.CreateWindow([&](WindowHandle, uint32_t msg, WParam, LParam) -> LResult {
          if (msg == kWmTimer) fired.push_back(clock_.TickCount() - tick0);
          return 0;
        });
    ASSERT_TRUE(loop_.SetTimer(main, 1, 1000));
    loop_.RunFor(500);
    clock_.SetNowMs(clock_.NowMs() + shift);  // the user changes the date
    loop_.RunFor(2000);
    EXPECT_EQ(fired, (std::vector<uint32_t>{1000, 2000})) << shift;
    // Destroyed so that its timer cannot fire into `fired`, which is local to this pass, during
    // the next shift.
    loop_.DestroyWindow(main);
  }
}

// Timer 1 at 1000 opens a modal dialog from inside its own handler. The nested loop still delivers
// the ping posted just before, main's 500 ms timer and the dialog's 300 ms timer. The dialog's
// third tick at 1900 ends the modal with 6, and only after the dialog's destroy does the handler
// go on.
TEST_F(VirtualLoopTest, ModalLoopNestedInATimerHandlerKeepsTimersAndPostsFlowing) {
  intptr_t modal_result = 0;
  int dialog_ticks = 0;
  WindowHandle dialog = 0;
  WindowHandle main = 0;
  main = Window("main", [&](WindowHandle w, uint32_t msg, WParam id) {
    if (msg != kWmTimer || id != 1) return;
    // Killed first so that timer 1 opens only this one dialog.
    loop_.KillTimer(w, 1);
    dialog = Window("dialog", [&](WindowHandle d, uint32_t m, WParam) {
      if (m != kWmTimer) return;
      if (++dialog_ticks == 3) loop_.EndModal(d, 6);
    });
    loop_.SetTimer(dialog, 9, 300);
    loop_.PostMessage(w, kWmPing, 1, 0);
    modal_result = loop_.RunModal(dialog);
    Note("main.modal-returned");
  });
  ASSERT_TRUE(loop_.SetTimer(main, 1, 1000));
  ASSERT_TRUE(loop_.SetTimer(main, 2, 500));
  loop_.RunFor(2000);
  EXPECT_EQ(modal_result, 6);
  // The dialog passed to EndModal is already gone by the time RunModal returns.
  EXPECT_FALSE(loop_.IsWindow(dialog));
  EXPECT_EQ(events_, (Events{"500 main.t2", "1000 main.t1", "1000 main.ping1", "1000 main.t2",
                             "1300 dialog.t9", "1500 main.t2", "1600 dialog.t9", "1900 dialog.t9",
                             "1900 dialog.destroy", "1900 main.modal-returned", "2000 main.t2"}));
}

// After DestroyWindow, every call on the handle fails or returns 0. The queued ping and the timer
// never arrive; only the destroy notice is logged, at once.
TEST_F(VirtualLoopTest, DestroyedWindowLosesItsTimersAndMessages) {
  const WindowHandle main = Window("main");
  ASSERT_TRUE(loop_.SetTimer(main, 1, 100));
  ASSERT_TRUE(loop_.PostMessage(main, kWmPing, 1, 0));
  ASSERT_TRUE(loop_.IsWindow(main));
  ASSERT_TRUE(loop_.DestroyWindow(main));
  EXPECT_FALSE(loop_.IsWindow(main));
  EXPECT_FALSE(loop_.PostMessage(main, kWmPing, 2, 0));
  EXPECT_FALSE(loop_.SetTimer(main, 1, 100));
  EXPECT_EQ(loop_.SendMessage(main, kWmPing, 3, 0), 0);
  EXPECT_FALSE(loop_.DestroyWindow(main));
  loop_.RunFor(1000);
  EXPECT_EQ(events_, (Events{"0 main.destroy"}));
}

TEST_F(VirtualLoopTest, WindowDestroyedInItsOwnHandlerGetsNothingMore) {
  WindowHandle doomed = 0;
  doomed = Window("doomed", [&](WindowHandle w, uint32_t msg, WParam wp) {
    // Destroying again from WM_DESTROY must not recurse.
    if (msg == kWmDestroy) {
      EXPECT_TRUE(loop_.DestroyWindow(w));
    }
    if (msg != kWmPing || wp != 1) return;
    EXPECT_TRUE(loop_.DestroyWindow(w));
    EXPECT_FALSE(loop_.IsWindow(w));
  });
  const WindowHandle other = Window("other");
  ASSERT_TRUE(loop_.SetTimer(doomed, 1, 10));
  for (WParam i = 1; i <= 2; ++i) {
    ASSERT_TRUE(loop_.PostMessage(doomed, kWmPing, i, 0));
    ASSERT_TRUE(loop_.PostMessage(other, kWmPing, i, 0));
  }
  loop_.RunFor(100);
  // Posts are served in the order made across windows; doomed's second ping and its timer are
  // dropped once it is destroyed.
  EXPECT_EQ(events_,
            (Events{"0 doomed.ping1", "0 doomed.destroy", "0 other.ping1", "0 other.ping2"}));
}

// Main's timer 2, dispatched by the modal loop itself, destroys the dialog, and RunModal then
// returns kModalAbandoned.
TEST_F(VirtualLoopTest, DestroyingAModalWindowEndsItsLoopAsAbandoned) {
  intptr_t modal_result = 0;
  WindowHandle dialog = 0;
  const WindowHandle main = Window("main", [&](WindowHandle w, uint32_t msg, WParam id) {
    if (msg != kWmTimer) return;
    loop_.KillTimer(w, id);
    if (id == 1) {
      dialog = Window("dialog");
      modal_result = loop_.RunModal(dialog);
      Note("main.modal-returned");
    } else {
      loop_.DestroyWindow(dialog);
    }
  });
  ASSERT_TRUE(loop_.SetTimer(main, 1, 100));
  ASSERT_TRUE(loop_.SetTimer(main, 2, 500));
  loop_.RunFor(1000);
  EXPECT_EQ(modal_result, kModalAbandoned);
  EXPECT_EQ(events_, (Events{"100 main.t1", "500 main.t2", "500 dialog.destroy",
                             "500 main.modal-returned"}));
}

// The quit is posted before RunModal starts. The modal loop gives up with kModalAbandoned, and the
// outer Run then returns the quit code 3.
TEST_F(VirtualLoopTest, QuitEndsModalLoopsAndThenRun) {
  WindowHandle main = 0;
  intptr_t modal_result = 0;
  main = Window("main", [&](WindowHandle w, uint32_t msg, WParam id) {
    if (msg != kWmTimer) return;
    loop_.KillTimer(w, id);
    const WindowHandle dialog = Window("dialog");
    loop_.PostQuitMessage(3);
    modal_result = loop_.RunModal(dialog);
  });
  ASSERT_TRUE(loop_.SetTimer(main, 1, 100));
  EXPECT_EQ(loop_.Run(), 3);
  EXPECT_EQ(modal_result, kModalAbandoned);
}

TEST_F(VirtualLoopTest, PostAndSendFromAnotherThreadAreServedOnTheLoopThread) {
  std::vector<std::thread::id> served_on;
  const WindowHandle main =
      loop_.CreateWindow([&](WindowHandle, uint32_t msg, WParam wp, LParam) -> LResult {
        if (msg != kWmPing) return 0;
        served_on.push_back(std::this_thread::get_id());
        Note("ping" + std::to_string(wp));
        return static_cast<LResult>(wp * 10);
      });
  LResult sent_result = 0;
  std::thread worker([&] {
    loop_.PostMessage(main, kWmPing, 1, 0);
    sent_result = loop_.SendMessage(main, kWmPing, 2, 0);  // waits for the loop
    loop_.PostMessage(main, kWmPing, 3, 0);
    loop_.PostQuitMessage(0);
  });
  EXPECT_EQ(loop_.Run(), 0);
  worker.join();
  EXPECT_EQ(sent_result, 20);
  // A sent message may overtake a posted one, as on Windows; the post made
  // after the send returned cannot.
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_.back(), "0 ping3");
  // Every handler call ran on the test's thread, the one calling Run, although all three messages
  // came from the worker.
  for (const auto& id : served_on) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(VirtualLoopTest, SendFromAnotherThreadIsServedByANestedModalLoop) {
  std::thread worker;
  LResult sent_result = 0;
  intptr_t modal_result = 0;
  const WindowHandle main = Window("main", [&](WindowHandle w, uint32_t msg, WParam) {
    if (msg != kWmTimer) return;
    loop_.KillTimer(w, 1);
    const WindowHandle dialog =
        loop_.CreateWindow([&](WindowHandle d, uint32_t m, WParam, LParam) -> LResult {
          if (m != kWmPing) return 0;
          loop_.EndModal(d, 5);
          return 42;
        });
    // The dialog's loop has no timer, so it waits for the worker's message.
    worker = std::thread([&, dialog] { sent_result = loop_.SendMessage(dialog, kWmPing, 0, 0); });
    modal_result = loop_.RunModal(dialog);
  });
  ASSERT_TRUE(loop_.SetTimer(main, 1, 100));
  loop_.RunFor(1000);
  worker.join();
  EXPECT_EQ(modal_result, 5);
  EXPECT_EQ(sent_result, 42);
}

// Creating windows, setting timers and destroying windows are allowed only on the loop's thread.
// From another thread each call reports failure and main survives.
TEST_F(VirtualLoopTest, LoopThreadOnlyCallsFailFromOtherThreads) {
  const WindowHandle main = Window("main");
  bool created = true, timer = true, destroyed = true;
  std::thread([&] {
    created = loop_.CreateWindow(
                  [](WindowHandle, uint32_t, WParam, LParam) -> LResult { return 0; }) != 0;
    timer = loop_.SetTimer(main, 1, 100);
    destroyed = loop_.DestroyWindow(main);
  }).join();
  EXPECT_FALSE(created);
  EXPECT_FALSE(timer);
  EXPECT_FALSE(destroyed);
  EXPECT_TRUE(loop_.IsWindow(main));
}

// The quit is posted only after the send is answered, and Run must still have served all 100 posts
// before returning 9, for 101 pings in all.
TEST(PlainEventLoopTest, ServesAnotherThreadsMessagesUntilQuit) {
  PlainEventLoop loop;
  int pings = 0;
  const WindowHandle main =
      loop.CreateWindow([&](WindowHandle, uint32_t msg, WParam, LParam) -> LResult {
        if (msg == kWmPing) ++pings;
        return 1;
      });
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) loop.PostMessage(main, kWmPing, 0, 0);
    EXPECT_EQ(loop.SendMessage(main, kWmPing, 0, 0), 1);
    loop.PostQuitMessage(9);
  });
  EXPECT_EQ(loop.Run(), 9);
  worker.join();
  EXPECT_EQ(pings, 101);
}

// A loop that can tell when another thread's message has reached it.
class ObservedLoop final : public QueueEventLoop {
 public:
  bool HasWork() const {
    std::lock_guard lock(mutex_);
    return WorkReadyLocked();
  }

 protected:
  int64_t NowMs() const override { return 0; }
  bool WaitForWork(std::unique_lock<std::mutex>&, std::optional<int64_t>) override { return false; }
};

TEST(QueueEventLoopTest, ClosingTheLoopReleasesASenderStillWaiting) {
  auto loop = std::make_unique<ObservedLoop>();
  const WindowHandle main =
      loop->CreateWindow([](WindowHandle, uint32_t, WParam, LParam) -> LResult { return 1; });
  LResult result = -1;
  std::thread sender([&] { result = loop->SendMessage(main, kWmPing, 0, 0); });
  while (!loop->HasWork()) std::this_thread::yield();
  // Never pumped: the send is answered 0 before the loop is gone.
  loop.reset();
  sender.join();
  EXPECT_EQ(result, 0);
}

// SetEventLoop(nullptr) brings back the loop that was current before, not an empty one.
TEST(CurrentEventLoopTest, InstalledLoopIsInForceUntilRemoved) {
  platform::FakeClock clock;
  VirtualTimeEventLoop loop(&clock);
  EventLoop& before = CurrentEventLoop();
  SetEventLoop(&loop);
  EXPECT_EQ(&CurrentEventLoop(), &loop);
  SetEventLoop(nullptr);
  EXPECT_EQ(&CurrentEventLoop(), &before);
}

}  // namespace
}  // namespace kst::ui
