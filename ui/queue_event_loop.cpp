/*
 * Runs a Windows-style message loop in portable code. Windows are handles mapped to procedures;
 * posted messages, cross-thread sent messages and timers wait in containers guarded by one mutex.
 * PumpUntil is the core: each round it serves a sent message before a posted one, then a quit
 * request, then one due timer, and otherwise hands the held lock to the subclass's WaitForWork.
 * Procedures are called with the mutex released, so they may post, send, set timers or destroy
 * windows from inside. Run and RunModal nest PumpUntil calls, and the nesting depth decides which
 * call consumes a quit request.
 */
#include "ui/queue_event_loop.h"

#include <algorithm>
#include <atomic>

#include "platform/win_error.h"

namespace kst::ui {

namespace {

// ERROR_INVALID_WINDOW_HANDLE, as the window calls of Windows report it.
constexpr uint32_t kErrorInvalidWindowHandle = 1400;

// Handles are unique across every loop of the process.
std::atomic<WindowHandle> g_next_handle{0x10010};

}  // namespace

// The constructing thread becomes the only one allowed to create or destroy windows, set timers
// and run loops.
QueueEventLoop::QueueEventLoop() : loop_thread_(std::this_thread::get_id()) {}

QueueEventLoop::~QueueEventLoop() {
  std::unique_lock lock(mutex_);
  // Nobody will serve them now; release their senders, and wait until they
  // have let go of the lock and condition that die with us.
  for (const auto& sent : sent_) FinishSentLocked(sent, 0);
  sent_.clear();
  // Each sender decrements senders_waiting_ when it wakes, and the last one notifies, so the mutex
  // and condition outlive every waiter.
  sent_done_.wait(lock, [&] { return senders_waiting_ == 0; });
}

bool QueueEventLoop::IsLoopThread() const { return std::this_thread::get_id() == loop_thread_; }

// Returns a shared_ptr copy so a caller can keep the Window, and its proc, alive after dropping
// the lock. It returns null for an unknown handle.
std::shared_ptr<QueueEventLoop::Window> QueueEventLoop::FindLocked(WindowHandle window) const {
  const auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<QueueEventLoop::Timer>::iterator QueueEventLoop::FindTimerLocked(WindowHandle window,
                                                                             uintptr_t id) {
  return std::find_if(timers_.begin(), timers_.end(),
                      [&](const Timer& t) { return t.window == window && t.id == id; });
}

void QueueEventLoop::FinishSentLocked(const std::shared_ptr<Sent>& sent, LResult result) {
  sent->result = result;
  sent->done = true;
  // notify_all because every sender waits on this one condition and each checks only its own done
  // flag.
  sent_done_.notify_all();
}

WindowHandle QueueEventLoop::CreateWindow(WindowProc proc) {
  // Returns 0 on another thread or with an empty proc. Handles start above zero, so 0 never names
  // a window.
  if (!IsLoopThread() || !proc) return 0;
  const WindowHandle handle = g_next_handle.fetch_add(1);
  auto window = std::make_shared<Window>();
  window->proc = std::move(proc);
  std::lock_guard lock(mutex_);
  windows_.emplace(handle, std::move(window));
  return handle;
}

bool QueueEventLoop::IsWindow(WindowHandle window) const {
  std::lock_guard lock(mutex_);
  return windows_.count(window) != 0;
}

// Marks the window as destroying under the lock, delivers WM_DESTROY without it, and only then
// erases it. IsWindow stays true during WM_DESTROY, but SetTimer refuses the window.
bool QueueEventLoop::DestroyWindow(WindowHandle window) {
  if (!IsLoopThread()) {
    platform::SetLastError(platform::kErrorAccessDenied);
    return false;
  }
  std::shared_ptr<Window> target;
  {
    std::lock_guard lock(mutex_);
    target = FindLocked(window);
    if (!target) {
      platform::SetLastError(kErrorInvalidWindowHandle);
      return false;
    }
    // A second destroy from inside WM_DESTROY has nothing more to do.
    if (target->destroying) return true;
    target->destroying = true;
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [&](const Timer& t) { return t.window == window; }),
                  timers_.end());
  }
  target->proc(window, kWmDestroy, 0, 0);
  std::lock_guard lock(mutex_);
  windows_.erase(window);
  // Timers set again during WM_DESTROY die with the window too.
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [&](const Timer& t) { return t.window == window; }),
                timers_.end());
  // Posts accepted during WM_DESTROY are discarded here rather than delivered to a dead handle.
  posted_.erase(std::remove_if(posted_.begin(), posted_.end(),
                               [&](const Posted& p) { return p.window == window; }),
                posted_.end());
  for (auto it = sent_.begin(); it != sent_.end();) {
    if ((*it)->window == window) {
      // A sender still waiting on this window gets 0 as its result.
      FinishSentLocked(*it, 0);
      it = sent_.erase(it);
    } else {
      ++it;
    }
  }
  return true;
}

bool QueueEventLoop::PostMessage(WindowHandle window, uint32_t message, WParam wparam,
                                 LParam lparam) {
  std::lock_guard lock(mutex_);
  // A window still inside WM_DESTROY is found here, so posting succeeds, but the message is then
  // dropped.
  if (!FindLocked(window)) {
    platform::SetLastError(kErrorInvalidWindowHandle);
    return false;
  }
  posted_.push_back({window, message, wparam, lparam});
  Wake();
  return true;
}

LResult QueueEventLoop::SendMessage(WindowHandle window, uint32_t message, WParam wparam,
                                    LParam lparam) {
  // On the loop thread the procedure runs at once, without queueing, even from inside another
  // procedure.
  if (IsLoopThread()) return CallProc(window, message, wparam, lparam);
  // Held by shared_ptr so the record outlives its removal from sent_ by DispatchMessage or
  // DestroyWindow.
  auto sent = std::make_shared<Sent>(Sent{window, message, wparam, lparam});
  std::unique_lock lock(mutex_);
  if (!FindLocked(window)) {
    platform::SetLastError(kErrorInvalidWindowHandle);
    return 0;
  }
  sent_.push_back(sent);
  Wake();
  ++senders_waiting_;
  sent_done_.wait(lock, [&] { return sent->done; });
  // The last waiting sender wakes the destructor, which waits for this count to reach zero.
  if (--senders_waiting_ == 0) sent_done_.notify_all();
  return sent->result;
}

LResult QueueEventLoop::CallProc(WindowHandle window, uint32_t message, WParam wparam,
                                 LParam lparam) {
  std::shared_ptr<Window> target;
  {
    std::lock_guard lock(mutex_);
    target = FindLocked(window);
  }
  if (!target) {
    platform::SetLastError(kErrorInvalidWindowHandle);
    return 0;
  }
  // Runs without the lock, and the local shared_ptr keeps proc alive even if the procedure
  // destroys its own window.
  return target->proc(window, message, wparam, lparam);
}

bool QueueEventLoop::SetTimer(WindowHandle window, uintptr_t id, uint32_t period_ms) {
  if (!IsLoopThread()) {
    platform::SetLastError(platform::kErrorAccessDenied);
    return false;
  }
  // Periods below kMinTimerPeriodMs are raised to it.
  period_ms = std::max(period_ms, kMinTimerPeriodMs);
  std::lock_guard lock(mutex_);
  const auto target = FindLocked(window);
  if (!target || target->destroying) {
    platform::SetLastError(kErrorInvalidWindowHandle);
    return false;
  }
  const int64_t due = NowMs() + period_ms;
  const auto it = FindTimerLocked(window, id);
  // Setting an existing window/id pair again replaces its period and due time. It also takes a
  // fresh order, so on tied due times it now sorts after timers set earlier. Example: set at NowMs
  // 1000 with period 100 gives due 1100.
  if (it != timers_.end()) {
    it->period_ms = period_ms;
    it->due_ms = due;
    it->order = timer_order_++;
  } else {
    timers_.push_back({window, id, period_ms, due, timer_order_++});
  }
  Wake();
  return true;
}

bool QueueEventLoop::KillTimer(WindowHandle window, uintptr_t id) {
  // Fails on another thread or for an unknown pair, without setting an error.
  if (!IsLoopThread()) return false;
  std::lock_guard lock(mutex_);
  const auto it = FindTimerLocked(window, id);
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

// Takes no lock itself; its callers here hold mutex_. It returns nullopt when no timer exists.
std::optional<int64_t> QueueEventLoop::NextTimerDue() const {
  std::optional<int64_t> next;
  for (const Timer& t : timers_) {
    if (!next || t.due_ms < *next) next = t.due_ms;
  }
  return next;
}

int64_t QueueEventLoop::WidenTickLocked(uint32_t tick) const {
  // Unsigned subtraction absorbs a wrap of the 32-bit tick. Example: last 4294967290 and new 5 add
  // 11. The first call only records the tick, so the scale starts at 0.
  if (tick_started_) elapsed_ms_ += static_cast<uint32_t>(tick - last_tick_);
  tick_started_ = true;
  last_tick_ = tick;
  return elapsed_ms_;
}

bool QueueEventLoop::WorkReadyLocked() const {
  if (quit_ || !sent_.empty() || !posted_.empty()) return true;
  const std::optional<int64_t> next = NextTimerDue();
  // Lets the pump re-check, under the lock WaitForWork will hold, for work that arrived after the
  // dispatch attempts released it.
  return next && *next <= NowMs();
}

bool QueueEventLoop::DispatchOne() { return DispatchMessage() || DispatchTimer(); }

// Sent messages go before posted ones. The lock is dropped around the procedure and retaken to
// release the sender.
bool QueueEventLoop::DispatchMessage() {
  std::unique_lock lock(mutex_);
  if (!sent_.empty()) {
    std::shared_ptr<Sent> sent = sent_.front();
    sent_.pop_front();
    lock.unlock();
    const LResult result = CallProc(sent->window, sent->message, sent->wparam, sent->lparam);
    lock.lock();
    FinishSentLocked(sent, result);
    return true;
  }
  if (!posted_.empty()) {
    const Posted posted = posted_.front();
    posted_.pop_front();
    lock.unlock();
    CallProc(posted.window, posted.message, posted.wparam, posted.lparam);
    return true;
  }
  return false;
}

bool QueueEventLoop::DispatchTimer() {
  std::unique_lock lock(mutex_);
  const int64_t now = NowMs();
  Timer* due = nullptr;
  for (Timer& t : timers_) {
    if (t.due_ms > now) continue;
    // Picks the earliest due timer, and on tied due times the lowest order. Example: now 120, A
    // due 100 order 3 and B due 100 order 1: B runs.
    if (!due || t.due_ms < due->due_ms || (t.due_ms == due->due_ms && t.order < due->order)) {
      due = &t;
    }
  }
  if (!due) return false;
  // Re-armed before the handler runs, so a handler that pumps (a modal loop)
  // sees this timer again one period later, and one that kills or resets it
  // has the last word.
  due->due_ms = now + due->period_ms;
  // Window and id are copied because `due` points into timers_, which the procedure may change
  // once the lock is gone.
  const WindowHandle window = due->window;
  const uintptr_t id = due->id;
  lock.unlock();
  CallProc(window, kWmTimer, id, 0);
  return true;
}

bool QueueEventLoop::PumpUntil(const std::function<bool()>& done) {
  ++pump_depth_;
  bool finished = false;
  while (true) {
    if (done()) {
      finished = true;
      break;
    }
    if (DispatchMessage()) continue;
    {
      // As on Windows, a quit request waits for the messages queued before
      // it but goes ahead of timers.
      std::lock_guard lock(mutex_);
      if (quit_) break;
    }
    if (DispatchTimer()) continue;
    std::unique_lock lock(mutex_);
    // When WaitForWork returns false, the loop breaks with finished still false.
    if (WorkReadyLocked()) continue;
    if (!WaitForWork(lock, NextTimerDue())) break;
  }
  --pump_depth_;
  if (!finished && pump_depth_ == 0) {
    // The outermost loop takes the quit request, as a program's own message
    // loop takes WM_QUIT; nested ones leave it for the loops around them.
    std::lock_guard lock(mutex_);
    if (quit_) {
      quit_ = false;
      quit_taken_ = true;
    }
  }
  return finished;
}

intptr_t QueueEventLoop::RunModal(WindowHandle window) {
  // Returns kModalAbandoned on another thread or for a dead window.
  if (!IsLoopThread() || !IsWindow(window)) return kModalAbandoned;
  std::shared_ptr<Window> target;
  {
    std::lock_guard lock(mutex_);
    target = FindLocked(window);
  }
  // The shared_ptr keeps modal_ended readable even after the window is erased.
  PumpUntil([&] { return target->modal_ended || !IsWindow(window); });
  const intptr_t result = target->modal_ended ? target->modal_result : kModalAbandoned;
  // A window that has not been destroyed yet is destroyed when the modal loop ends.
  if (IsWindow(window)) DestroyWindow(window);
  return result;
}

bool QueueEventLoop::EndModal(WindowHandle window, intptr_t result) {
  if (!IsLoopThread()) return false;
  std::lock_guard lock(mutex_);
  const auto target = FindLocked(window);
  // Fails on another thread or for an unknown handle.
  if (!target) return false;
  target->modal_ended = true;
  target->modal_result = result;
  // Ended from outside the loop's own work (a Qt signal while the loop
  // waits): the waiting pump must look again.
  Wake();
  return true;
}

int QueueEventLoop::Run() {
  // Returns -1 on another thread, or when the pump gave up without a quit request.
  if (!IsLoopThread()) return -1;
  {
    std::lock_guard lock(mutex_);
    quit_taken_ = false;
  }
  PumpUntil([] { return false; });
  std::lock_guard lock(mutex_);
  // A Run nested in a modal loop ends on the quit request and takes it too.
  if (!quit_taken_ && !quit_) return -1;
  quit_ = false;
  quit_taken_ = false;
  // Example: PostQuitMessage(3) reaches a Run nested inside RunModal, where the inner pump leaves
  // quit_ set; Run clears it and returns 3.
  return quit_code_;
}

void QueueEventLoop::PostQuitMessage(int exit_code) {
  // Callable from any thread. A second call before the quit is taken replaces the exit code.
  std::lock_guard lock(mutex_);
  quit_ = true;
  quit_code_ = exit_code;
  Wake();
}

}  // namespace kst::ui
