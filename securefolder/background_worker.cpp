/*
 * Runs long jobs on one worker thread, chosen by a job code. Post or SetCode stores the code in
 * the shared parameter block and wakes the thread. Loop looks the code up in the job map, runs
 * that job on the block, clears the code and wakes anyone in WaitIdle. Stop raises the stop flag,
 * gives the running job up to kWorkerStopWaitMs, then joins. The mutex only pairs with the two
 * condition variables; the block's fields rely on the order in which the code is set.
 */
#include "securefolder/background_worker.h"

#include <chrono>

#include "core/log.h"

namespace kst::securefolder {

void BackgroundWorker::Start(ui::WindowHandle window) {
  // A second Start while the thread runs is ignored, so the block is never reset under a live
  // worker.
  if (thread_.joinable()) return;
  block_.window = window;
  block_.stop = 0;
  block_.job = kJobNone;
  thread_ = std::thread([this] { Loop(); });
}

void BackgroundWorker::Stop() {
  if (!thread_.joinable()) return;
  {
    // Setting the flag under the mutex keeps the notify from landing between the worker's
    // predicate check and its wait, where it would be lost.
    std::lock_guard lock(mutex_);
    block_.stop = 1;
  }
  wake_.notify_all();
  // The timeout only logs; join below still waits however long the job takes.
  if (!WaitIdle(kWorkerStopWaitMs)) core::LogLine("error thread");
  thread_.join();
}

bool BackgroundWorker::Post(uint32_t code,
                            const std::function<void(JobParameters&)>& fill) {
  // The check comes before `fill`, so a job that is still running never sees its fields
  // overwritten.
  if (pending() || !running()) return false;
  if (fill) fill(block_);
  SetCode(code);
  return true;
}

void BackgroundWorker::SetCode(uint32_t code) {
  {
    std::lock_guard lock(mutex_);
    block_.job = code;
  }
  wake_.notify_all();
}

bool BackgroundWorker::WaitIdle(uint32_t timeout_ms) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                        [this] { return !pending(); });
}

void BackgroundWorker::Loop() {
  while (block_.stop.load() == 0) {
    const uint32_t code = block_.job.load();
    if (code != kJobNone) {
      const auto job = jobs_.find(code);
      // An unregistered code or an empty job runs nothing, but the code is still cleared below so
      // that pending() turns false.
      if (job != jobs_.end() && job->second) job->second(block_);
      {
        std::lock_guard lock(mutex_);
        block_.job = kJobNone;
      }
      idle_.notify_all();
      continue;
    }
    std::unique_lock lock(mutex_);
    // The bounded wait re-checks the stop flag and the code every kWorkerPollMs even when no
    // notify arrives.
    wake_.wait_for(lock, std::chrono::milliseconds(kWorkerPollMs), [this] {
      return block_.stop.load() != 0 || block_.job.load() != kJobNone;
    });
  }
  // A code posted after the stop is never run; nobody must wait for it.
  {
    std::lock_guard lock(mutex_);
    block_.job = kJobNone;
  }
  idle_.notify_all();
}

}  // namespace kst::securefolder
