// The driver substitute's queue of paths waiting for the monitor: bounded,
// with a path that is already waiting taken only once, and a count of what
// it had to drop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_set>

namespace kst::qsfm {

class ReportQueue {
 public:
  explicit ReportQueue(size_t capacity) : capacity_(capacity) {}

  // False when the queue is full and the path was dropped.
  bool Push(std::u16string path);
  // The oldest path, or false when none waits.
  bool Pop(std::u16string* path);
  // The oldest path, waiting up to `hold` for one to come; false when none
  // came or the queue was closed.
  bool PopWait(std::u16string* path, std::chrono::milliseconds hold);
  // Wakes every waiter; later waits return at once.
  void Close();
  // Paths dropped since the last call.
  uint64_t TakeDropped();

 private:
  const size_t capacity_;
  // Guards every member below: the watcher thread pushes, device clients pop.
  std::mutex mu_;
  std::condition_variable pushed_;
  bool closed_ = false;
  std::deque<std::u16string> paths_;
  std::unordered_set<std::u16string> waiting_;
  uint64_t dropped_ = 0;
};

}  // namespace kst::qsfm
