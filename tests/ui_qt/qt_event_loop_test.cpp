#include "ui/qt/qt_event_loop.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "tests/ui_qt/qt_fixture.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/qt/dialog_window.h"
#include "ui/qt/qt_view.h"

namespace kst::ui::qt {
namespace {

constexpr uint32_t kWmPing = kWmUser + 1;

class QtEventLoopTest : public ::testing::Test {
 protected:
  QtEventLoopTest() {
    testing::TestApplication();
    SetEventLoop(&loop_);
    SetView(&view_);
  }
  ~QtEventLoopTest() override {
    SetView(nullptr);
    SetEventLoop(nullptr);
  }

  QtEventLoop loop_;
  QtView view_;
};

TEST_F(QtEventLoopTest, TimersAndPostedMessagesRunOnQtsLoop) {
  int ticks = 0;
  bool pinged = false;
  const WindowHandle window = loop_.CreateWindow([&](WindowHandle w, uint32_t message, WParam, LParam) {
    if (message == kWmPing) pinged = true;
    if (message == kWmTimer && ++ticks == 3) loop_.EndModal(w, 42);
    return LResult{0};
  });
  loop_.SetTimer(window, 7, 20);
  loop_.PostMessage(window, kWmPing, 0, 0);
  EXPECT_EQ(loop_.RunModal(window), 42);
  EXPECT_TRUE(pinged);
  EXPECT_EQ(ticks, 3);
}

TEST_F(QtEventLoopTest, MessagePostedFromAnotherThreadWakesTheLoop) {
  const WindowHandle window = loop_.CreateWindow([&](WindowHandle w, uint32_t message, WParam wp, LParam) {
    if (message == kWmPing) loop_.EndModal(w, static_cast<intptr_t>(wp));
    return LResult{0};
  });
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    loop_.PostMessage(window, kWmPing, 5, 0);
  });
  EXPECT_EQ(loop_.RunModal(window), 5);
  poster.join();
}

TEST_F(QtEventLoopTest, TimersKeepRunningUnderAModalDialog) {
  int ticks = 0;
  const WindowHandle window = loop_.CreateWindow([&](WindowHandle w, uint32_t message, WParam, LParam) {
    if (message != kWmTimer) return LResult{0};
    if (++ticks == 3) {
      // The timer's handler answers the box that is open above it.
      if (auto* box = testing::VisibleWindow<DialogWindow>())
        testing::ButtonLabelled(box, "&Yes")->click();
    }
    return LResult{0};
  });
  loop_.SetTimer(window, 1, 20);
  const int answer = MessageBox(window, "Keep going?", "Question", MB_YESNO);
  EXPECT_EQ(answer, IDYES);
  EXPECT_GE(ticks, 3);
}

TEST_F(QtEventLoopTest, DialogOpenedByAQtEventWhileThePumpWaitsStillLetsTimersRun) {
  // A Qt event (a drop, a click) may open a box from inside the pump's wait.
  int ticks = 0;
  int answer = 0;
  const WindowHandle window = loop_.CreateWindow([&](WindowHandle w, uint32_t message, WParam, LParam) {
    if (message != kWmTimer) return LResult{0};
    ++ticks;
    if (answer != 0) loop_.EndModal(w, answer);
    if (ticks == 4)
      if (auto* box = testing::VisibleWindow<DialogWindow>()) box->close();
    return LResult{0};
  });
  loop_.SetTimer(window, 1, 20);
  QTimer::singleShot(5, [&] { answer = MessageBox(window, "Drop these?", "Question", MB_YESNO); });
  loop_.RunModal(window);
  EXPECT_EQ(answer, IDNO);
  EXPECT_GE(ticks, 5);
}

TEST_F(QtEventLoopTest, AQuitRequestEndsAnOpenDialogWithItsCancelAnswer) {
  // Opened by a timer of the pump, or by a Qt event while the pump waits (a
  // modal loop inside the pump's own wait, which must hear the quit too).
  for (const bool from_qt_event : {false, true}) {
    SCOPED_TRACE(from_qt_event ? "opened by a Qt event" : "opened by a timer");
    std::optional<DialogResult> result;
    const auto ask = [&] {
      result = view_.ShowDialog(0, MessageBoxRequest("Log in now?", "Login", MB_YESNO));
    };
    const WindowHandle window = loop_.CreateWindow([&](WindowHandle w, uint32_t message, WParam, LParam) {
      if (message == kWmTimer) {
        loop_.KillTimer(w, 1);
        ask();
      }
      return LResult{0};
    });
    if (from_qt_event) {
      QTimer::singleShot(5, ask);
    } else {
      loop_.SetTimer(window, 1, 10);
    }
    // The request comes from another thread, as a signal's does.
    std::thread quitter;
    testing::WhenShown<DialogWindow>([&](DialogWindow*) {
      quitter = std::thread([&] { loop_.PostQuitMessage(0); });
    });
    // Should the request not end the box and the loop, the test fails
    // rather than hangs.
    bool stuck = false;
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&] {
      stuck = true;
      if (auto* box = testing::VisibleWindow<DialogWindow>()) box->close();
      loop_.EndModal(window, 0);
    });
    safety.start(10'000);
    EXPECT_EQ(loop_.RunModal(window), kModalAbandoned);
    if (quitter.joinable()) quitter.join();
    EXPECT_FALSE(stuck);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->button, IDNO);
    EXPECT_TRUE(result->unanswered);
    EXPECT_EQ(testing::VisibleWindow<DialogWindow>(), nullptr);
  }
}

}  // namespace
}  // namespace kst::ui::qt
