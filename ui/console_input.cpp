#include "ui/console_input.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "ui/event_loop.h"

namespace kst::ui {
namespace {

// Posted to the waiting window when a line (or the end of input) is there.
constexpr uint32_t kMsgLineReady = kWmUser + 1;

}  // namespace

struct ConsoleInput::State {
  std::FILE* in = nullptr;
  std::mutex mutex;
  std::condition_variable changed;
  std::thread reader;
  bool wanted = false;  // a read is asked for or under way
  bool closing = false;
  bool ended = false;
  std::optional<std::string> line;
  // Who waits on the loop thread; set only while that loop runs a modal.
  EventLoop* loop = nullptr;
  WindowHandle waiter = 0;

  // The reader thread: one line per request, until closing or the end.
  static void Read(const std::shared_ptr<State>& self) {
    while (true) {
      {
        std::unique_lock lock(self->mutex);
        self->changed.wait(lock, [&] { return self->wanted || self->closing; });
        if (self->closing) return;
      }
      std::string text;
      bool any = false;
      bool complete = false;
      for (int c; (c = std::fgetc(self->in)) != EOF;) {
        any = true;
        if (c == '\n') {
          complete = true;
          break;
        }
        if (c != '\r') text += static_cast<char>(c);
      }
      std::lock_guard lock(self->mutex);
      if (any) {
        self->line = std::move(text);
      } else {
        self->ended = true;
      }
      if (!complete) self->ended = true;
      self->wanted = false;
      if (self->waiter != 0) self->loop->PostMessage(self->waiter, kMsgLineReady, 0, 0);
      self->changed.notify_all();
      if (self->ended || self->closing) return;
    }
  }
};

ConsoleInput::ConsoleInput(std::FILE* in) : state_(std::make_shared<State>()) { state_->in = in; }

ConsoleInput::~ConsoleInput() {
  std::unique_lock lock(state_->mutex);
  state_->closing = true;
  state_->changed.notify_all();
  if (!state_->reader.joinable()) return;
  const bool reading = state_->wanted;
  lock.unlock();
  // A reader inside a read cannot be interrupted; it ends after that read.
  if (reading) {
    state_->reader.detach();
  } else {
    state_->reader.join();
  }
}

std::optional<std::string> ConsoleInput::NextLine() {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  const auto take = [&]() -> std::optional<std::string> {
    std::optional<std::string> line = std::move(s.line);
    s.line.reset();
    return line;
  };
  if (s.line) return take();
  if (s.ended) return std::nullopt;
  if (!s.wanted) {
    s.wanted = true;
    if (!s.reader.joinable()) s.reader = std::thread(State::Read, state_);
    s.changed.notify_all();
  }

  EventLoop& loop = CurrentEventLoop();
  if (!loop.IsLoopThread()) {
    s.changed.wait(lock, [&] { return s.line || s.ended; });
    return s.line ? take() : std::nullopt;
  }
  const WindowHandle window =
      loop.CreateWindow([&loop](WindowHandle self, uint32_t message, WParam, LParam) -> LResult {
        if (message == kMsgLineReady) loop.EndModal(self, 1);
        return 0;
      });
  s.loop = &loop;
  s.waiter = window;
  lock.unlock();
  loop.RunModal(window);
  lock.lock();
  s.waiter = 0;
  s.loop = nullptr;
  return s.line ? take() : std::nullopt;
}

}  // namespace kst::ui
