#include "ui/event_loop.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "ui/plain_event_loop.h"

namespace kst::ui {

namespace {

std::atomic<EventLoop*> g_installed{nullptr};

EventLoop& DefaultLoop() {
  // Made on first use, on the thread that first asks: the program's UI thread.
  static PlainEventLoop* loop = new PlainEventLoop();
  return *loop;
}

}  // namespace

EventLoop& CurrentEventLoop() {
  EventLoop* loop = g_installed.load();
  return loop ? *loop : DefaultLoop();
}

void SetEventLoop(EventLoop* loop) { g_installed.store(loop); }

}  // namespace kst::ui
