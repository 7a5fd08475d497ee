#include "ui/qt/qt_event_loop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "platform/clock.h"

namespace kst::ui::qt {
namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Receives the wake events posted from any thread and the deadline timer.
class Pump final : public QObject {
 public:
  explicit Pump(std::function<void()> serve) : serve_(std::move(serve)) {}
  bool event(QEvent* e) override {
    if (e->type() != kWakeEvent) return QObject::event(e);
    serve_();
    return true;
  }

 private:
  std::function<void()> serve_;
};

}  // namespace

QtEventLoop::QtEventLoop() {
  pump_ = std::make_unique<Pump>([this] {
    wake_posted_ = false;
    Serve();
  });
  deadline_ = new QTimer(pump_.get());
  deadline_->setSingleShot(true);
  deadline_->setTimerType(Qt::PreciseTimer);
  QObject::connect(deadline_, &QTimer::timeout, pump_.get(), [this] { Serve(); });
}

QtEventLoop::~QtEventLoop() = default;

int64_t QtEventLoop::NowMs() const {
  // Timers follow the tick count, which wall-clock changes do not move.
  return WidenTickLocked(platform::CurrentClock().TickCount());
}

void QtEventLoop::OnWake() {
  // Coalesced: one pending wake event is enough to look at everything queued.
  if (!wake_posted_.exchange(true)) QCoreApplication::postEvent(pump_.get(), new QEvent(kWakeEvent));
}

void QtEventLoop::ArmDeadline() {
  std::optional<int64_t> next;
  int64_t now = 0;
  {
    std::lock_guard lock(mutex_);
    next = NextTimerDue();
    now = NowMs();
  }
  if (!next) {
    deadline_->stop();
    return;
  }
  deadline_->start(static_cast<int>(std::clamp<int64_t>(*next - now, 0, 24 * 3600 * 1000)));
}

void QtEventLoop::Serve() {
  if (waiter_ != nullptr && QThread::currentThread()->loopLevel() == waiter_level_) {
    // WaitForWork's own loop: let it return to the pump that called it.
    waiter_->quit();
    return;
  }
  // A nested Qt loop (a dialog, a menu) runs above the pump: do the work
  // here, so timers and messages keep flowing underneath it.
  while (DispatchMessage() || DispatchTimer()) {
  }
  ArmDeadline();
}

bool QtEventLoop::WaitForWork(std::unique_lock<std::mutex>& lock,
                              std::optional<int64_t> deadline_ms) {
  const int64_t now = NowMs();
  lock.unlock();
  QEventLoop waiter;
  QEventLoop* outer = waiter_;
  const int outer_level = waiter_level_;
  waiter_ = &waiter;
  waiter_level_ = QThread::currentThread()->loopLevel() + 1;
  if (deadline_ms) {
    deadline_->start(static_cast<int>(std::clamp<int64_t>(*deadline_ms - now, 0, 24 * 3600 * 1000)));
  } else {
    deadline_->stop();
  }
  // Work that arrived between the check and here has posted its wake event.
  waiter.exec();
  waiter_ = outer;
  waiter_level_ = outer_level;
  // This wait ran inside an outer one (a Qt event opened a modal loop): the
  // work this one took may have been meant for the outer pump too (a quit
  // request, its own EndModal), so that one looks again.
  if (outer != nullptr) OnWake();
  lock.lock();
  return true;
}

}  // namespace kst::ui::qt
