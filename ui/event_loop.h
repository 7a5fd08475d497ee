// Windows, messages, timers and modal loops of the main program, without any
// front end. The model is Windows' own: a window is a handle with a window
// procedure; PostMessage queues from any thread; SendMessage runs the
// procedure on the window's thread and waits for its result; WM_TIMER comes
// from per-window timers identified by number; a modal window pumps the loop
// until it is ended, so timers and posted messages keep flowing under it.
//
// Order of work whenever the loop pumps: messages sent from other threads,
// then posted messages (first in, first out), then a quit request, then one
// due timer, earliest deadline first (ties in the order the timers were set).
// WM_TIMER is never queued twice for one timer: a late timer fires once and
// re-arms from now.
#pragma once

#include <cstdint>
#include <functional>

namespace kst::ui {

// 0 is never a window. Handles are not reused within a process.
using WindowHandle = uint64_t;
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

inline constexpr uint32_t kWmDestroy = 0x0002;
inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr uint32_t kWmCommand = 0x0111;
inline constexpr uint32_t kWmTimer = 0x0113;  // wParam = timer id
// Files dropped on a window: sent (never posted) with lParam pointing to a
// const std::vector<std::string> of their Windows paths.
inline constexpr uint32_t kWmDropFiles = 0x0233;
inline constexpr uint32_t kWmUser = 0x0400;

// Shortest timer period, as Windows rounds smaller ones up.
inline constexpr uint32_t kMinTimerPeriodMs = 10;
// RunModal's result when the window went away without EndModal, or the loop
// was told to quit.
inline constexpr intptr_t kModalAbandoned = -1;

using WindowProc =
    std::function<LResult(WindowHandle window, uint32_t message, WParam wparam, LParam lparam)>;

// One loop serves one thread, the loop thread: the thread that created it.
// Calls marked "loop thread" fail (false / 0) from other threads.
class EventLoop {
 public:
  virtual ~EventLoop() = default;

  // Loop thread. The procedure receives every message of the window, WM_DESTROY last.
  virtual WindowHandle CreateWindow(WindowProc proc) = 0;
  // Any thread.
  virtual bool IsWindow(WindowHandle window) const = 0;
  // Loop thread: sends WM_DESTROY, kills the window's timers and drops its
  // queued messages; ends a modal loop on it with kModalAbandoned.
  virtual bool DestroyWindow(WindowHandle window) = 0;

  // Any thread; false when `window` is not a window.
  virtual bool PostMessage(WindowHandle window, uint32_t message, WParam wparam, LParam lparam) = 0;
  // Any thread. From the loop thread the procedure is called directly; from
  // another thread the call waits until the loop thread has run it. 0 when
  // the window does not exist or goes away before it is served.
  virtual LResult SendMessage(WindowHandle window, uint32_t message, WParam wparam,
                              LParam lparam) = 0;

  // Loop thread. Setting an existing id again replaces its period and
  // restarts it from now. Periods below kMinTimerPeriodMs are raised.
  virtual bool SetTimer(WindowHandle window, uintptr_t id, uint32_t period_ms) = 0;
  // Loop thread; false when there is no such timer. A WM_TIMER not yet
  // delivered is not delivered after this.
  virtual bool KillTimer(WindowHandle window, uintptr_t id) = 0;

  // Loop thread. Pumps until EndModal(window) and returns its result; the
  // window is destroyed on the way out. Modal loops nest.
  virtual intptr_t RunModal(WindowHandle window) = 0;
  // Loop thread: marks the modal loop on `window` to end with `result`.
  virtual bool EndModal(WindowHandle window, intptr_t result) = 0;

  // Pumps until PostQuitMessage; returns its exit code. Loop thread.
  virtual int Run() = 0;
  // Any thread: ends Run and every modal loop running under it. The
  // outermost loop that ends on it (Run, or a modal loop run at the top)
  // takes the request; later loops run normally.
  virtual void PostQuitMessage(int exit_code) = 0;

  virtual bool IsLoopThread() const = 0;
};

// The loop in force for this process: the one installed with SetEventLoop,
// else a plain loop made on first use for the calling thread. Not owned;
// nullptr restores the default.
EventLoop& CurrentEventLoop();
void SetEventLoop(EventLoop* loop);

}  // namespace kst::ui
