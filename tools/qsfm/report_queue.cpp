/*
 * A bounded FIFO of paths shared under one mutex: the watcher thread pushes, device requests pop
 * and may wait, and the set of waiting paths keeps each path queued at most once.
 */
#include "tools/qsfm/report_queue.h"

namespace kst::qsfm {

bool ReportQueue::Push(std::u16string path) {
  {
    std::lock_guard lock(mu_);
    // A path already queued counts as accepted, not as dropped.
    if (waiting_.contains(path)) return true;
    if (paths_.size() >= capacity_) {
      ++dropped_;
      return false;
    }
    waiting_.insert(path);
    paths_.push_back(std::move(path));
  }
  pushed_.notify_one();
  return true;
}

bool ReportQueue::Pop(std::u16string* path) { return PopWait(path, std::chrono::milliseconds(0)); }

bool ReportQueue::PopWait(std::u16string* path, std::chrono::milliseconds hold) {
  std::unique_lock lock(mu_);
  // Wakes on a push or on Close; with a zero hold the predicate is checked once and the call does
  // not block.
  pushed_.wait_for(lock, hold, [this] { return closed_ || !paths_.empty(); });
  if (paths_.empty()) return false;
  *path = std::move(paths_.front());
  paths_.pop_front();
  waiting_.erase(*path);
  return true;
}

void ReportQueue::Close() {
  {
    std::lock_guard lock(mu_);
    closed_ = true;
  }
  pushed_.notify_all();
}

uint64_t ReportQueue::TakeDropped() {
  std::lock_guard lock(mu_);
  uint64_t n = dropped_;
  dropped_ = 0;
  return n;
}

}  // namespace kst::qsfm
