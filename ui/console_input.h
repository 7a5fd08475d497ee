// The terminal as an event source of the loop: a line is read on a thread of
// its own while the loop thread keeps pumping, so a question waiting on the
// terminal stops no timer, hand-off or quit request. Lines are read only when
// one is asked for, so input typed ahead stays for the next question.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace kst::ui {

class ConsoleInput {
 public:
  // `in` is not owned. It must stay open while a line is being read: a view
  // that goes while a read waits leaves the reader to finish on its own.
  explicit ConsoleInput(std::FILE* in);
  ~ConsoleInput();
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;

  // The next line without its line end. On the loop thread the loop runs
  // meanwhile. nullopt at the end of input, or when the loop is told to quit
  // while waiting (the read stays pending and answers the next call).
  std::optional<std::string> NextLine();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kst::ui
