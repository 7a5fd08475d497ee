// The signals reach a pipe from their handler (the only safe thing to do
// there), and a thread of the port reads the pipe and runs the handlers.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/console_control.h"

namespace kst::platform {
namespace {

struct Watched {
  int signal;
  uint32_t event;
};
constexpr Watched kWatched[] = {
    {SIGINT, kCtrlCEvent},
    {SIGHUP, kCtrlCloseEvent},
    {SIGTERM, kCtrlShutdownEvent},
};

std::mutex g_mutex;
std::vector<ConsoleCtrlHandler> g_handlers;
bool g_started = false;
int g_pipe[2] = {-1, -1};

void OnSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // A full pipe already holds enough to wake the reader.
  [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
  errno = saved;
}

void EndAsTheSignalWould(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

void Dispatch() {
  while (true) {
    unsigned char byte = 0;
    const ssize_t got = read(g_pipe[0], &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1) return;
    const int signal = byte;
    uint32_t event = kCtrlCEvent;
    for (const Watched& w : kWatched) {
      if (w.signal == signal) event = w.event;
    }
    std::vector<ConsoleCtrlHandler> handlers;
    {
      std::lock_guard lock(g_mutex);
      handlers = g_handlers;
    }
    bool handled = false;
    for (auto it = handlers.rbegin(); it != handlers.rend() && !handled; ++it)
      handled = (*it)(event);
    if (!handled) EndAsTheSignalWould(signal);
  }
}

// Lock held.
bool StartLocked() {
  if (g_started) return true;
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return false;
  fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
  std::thread(Dispatch).detach();
  for (const Watched& w : kWatched) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Reads and waits elsewhere in the process go on undisturbed.
    action.sa_flags = SA_RESTART;
    sigaction(w.signal, &action, nullptr);
  }
  g_started = true;
  return true;
}

}  // namespace

bool SetConsoleCtrlHandler(ConsoleCtrlHandler handler, bool add) {
  std::lock_guard lock(g_mutex);
  if (add) {
    if (!StartLocked()) return false;
    g_handlers.push_back(handler);
    return true;
  }
  auto it = std::find(g_handlers.rbegin(), g_handlers.rend(), handler);
  if (it == g_handlers.rend()) return false;
  g_handlers.erase(std::next(it).base());
  return true;
}

}  // namespace kst::platform
