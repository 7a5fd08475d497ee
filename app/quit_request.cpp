/*
 * Turns console control events into one quit request, kept in guarded globals. The first event
 * marks the request and posts kMsgQuitRequest to the target window, or keeps it until
 * SetQuitRequestTarget names one. Later events are declined and go to the default handling.
 */
#include "app/quit_request.h"

#include <mutex>

#include "app/panel_messages.h"
#include "platform/console_control.h"

namespace kst::app {
namespace {

std::mutex g_mutex;
bool g_taking = false;
bool g_requested = false;
ui::EventLoop* g_loop = nullptr;
ui::WindowHandle g_window = 0;

// Runs on the port's thread.
bool OnConsoleControl(uint32_t) {
  std::lock_guard lock(g_mutex);
  // Returning false leaves the second event to the default handling, which ends the process.
  if (g_requested) return false;
  g_requested = true;
  // Without a window, the request stays marked and SetQuitRequestTarget posts it later.
  if (g_window != 0) g_loop->PostMessage(g_window, kMsgQuitRequest, 0, 0);
  return true;
}

}  // namespace

void StartTakingQuitRequests() {
  std::lock_guard lock(g_mutex);
  if (g_taking) return;
  g_taking = platform::SetConsoleCtrlHandler(OnConsoleControl, true);
}

void StopTakingQuitRequests() {
  std::lock_guard lock(g_mutex);
  if (!g_taking) return;
  platform::SetConsoleCtrlHandler(OnConsoleControl, false);
  g_taking = false;
}

void SetQuitRequestTarget(ui::EventLoop* loop, ui::WindowHandle window) {
  std::lock_guard lock(g_mutex);
  g_loop = loop;
  // A null loop also clears the window, so no post can reach a null loop.
  g_window = loop ? window : 0;
  if (g_window != 0 && g_requested) g_loop->PostMessage(g_window, kMsgQuitRequest, 0, 0);
}

bool QuitRequested() {
  std::lock_guard lock(g_mutex);
  return g_requested;
}

}  // namespace kst::app
