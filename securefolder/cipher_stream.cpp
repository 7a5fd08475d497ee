#include "securefolder/cipher_stream.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace kst::securefolder {
namespace {

// Short files go through runs of this size on the calling thread alone.
constexpr size_t kFirstRunSize = 64 * 1024;
// Files up to this many first runs never pay for a thread.
constexpr int kRunsBeforeHelper = 4;
// Once the helper runs: large enough that the hand-over between the threads
// and the system calls vanish beside the cipher, small enough that a run
// stays in the processor's cache between reading, ciphering and writing.
constexpr size_t kHelperRunSize = 1024 * 1024;
// Runs in flight then: one being ciphered, one being read, one being
// written, one spare.
constexpr int kRunsInFlight = 4;

struct Run {
  explicit Run(size_t capacity) : bytes(new uint8_t[capacity]), capacity(capacity) {}
  std::unique_ptr<uint8_t[]> bytes;  // left uninitialised: every byte used is read first
  size_t capacity = 0;
  size_t size = 0;
};

// Fills `run` from the source; false when reading failed.
bool ReadRun(platform::File& source, Run* run) {
  return source.Read(run->bytes.get(), run->capacity, &run->size);
}

// The helper thread reads runs ahead and writes ciphered runs behind, while
// the calling thread ciphers. Runs are written in the order they were read.
class Pipeline {
 public:
  Pipeline(platform::File& source, platform::FileReplacement& target) : source_(source), target_(target) {}

  // Starts the helper, which waits for Release. False when no thread could
  // be had; the caller then goes on alone.
  bool Start() {
    try {
      helper_ = std::thread([this] { HelperLoop(); });
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }

  // Hands over the filled run that comes next and the spare runs, and lets
  // the helper go.
  void Release(Run next) {
    std::lock_guard lock(mutex_);
    filled_.push_back(std::move(next));
    for (int i = 1; i < kRunsInFlight; ++i) free_.emplace_back(kHelperRunSize);
    released_ = true;
    helper_wakes_.notify_one();
  }

  // Calling thread: ciphers every run the helper fills, then waits for the
  // last write.
  CipherOutcome CipherAll(Rc4& rc4) {
    std::unique_lock lock(mutex_);
    for (;;) {
      cipher_wakes_.wait(lock, [this] { return !filled_.empty() || source_done_; });
      if (filled_.empty()) break;
      Run run = std::move(filled_.front());
      filled_.pop_front();
      lock.unlock();
      rc4.Apply(run.bytes.get(), run.size);
      lock.lock();
      ciphered_.push_back(std::move(run));
      helper_wakes_.notify_one();
    }
    cipher_done_ = true;
    helper_wakes_.notify_one();
    lock.unlock();
    helper_.join();
    if (write_failed_) return CipherOutcome::kWriteFailed;
    return read_failed_ ? CipherOutcome::kReadFailed : CipherOutcome::kDone;
  }

 private:
  void HelperLoop() {
    std::unique_lock lock(mutex_);
    helper_wakes_.wait(lock, [this] { return released_; });
    for (;;) {
      if (!ciphered_.empty()) {
        Run run = std::move(ciphered_.front());
        ciphered_.pop_front();
        const bool skip = write_failed_;
        lock.unlock();
        const bool ok = skip || target_.Write(run.bytes.get(), run.size);
        lock.lock();
        if (!ok && !write_failed_) {
          write_failed_ = true;
          source_done_ = true;  // nothing more is worth reading
          cipher_wakes_.notify_one();
        }
        run.size = 0;
        free_.push_back(std::move(run));
      } else if (!source_done_ && !free_.empty()) {
        Run run = std::move(free_.front());
        free_.pop_front();
        lock.unlock();
        const bool failed = !ReadRun(source_, &run);
        const bool short_read = failed || run.size < run.capacity;
        lock.lock();
        if (short_read) {
          source_done_ = true;
          read_failed_ = failed;
        }
        (run.size > 0 ? filled_ : free_).push_back(std::move(run));
        cipher_wakes_.notify_one();
      } else if (cipher_done_) {
        return;
      } else {
        helper_wakes_.wait(lock);
      }
    }
  }

  platform::File& source_;
  platform::FileReplacement& target_;
  std::thread helper_;
  // Guards the three run queues and the five flags below.
  std::mutex mutex_;
  std::condition_variable cipher_wakes_;  // a run filled, or the source done
  std::condition_variable helper_wakes_;  // a run ciphered, released, or the cipher done
  std::deque<Run> free_;      // empty runs for the helper to read into
  std::deque<Run> filled_;    // read, waiting for the cipher
  std::deque<Run> ciphered_;  // ciphered, waiting to be written
  bool released_ = false;     // the helper may start
  bool source_done_ = false;  // the helper reads no more
  bool cipher_done_ = false;  // the calling thread hands over no more
  bool read_failed_ = false;
  bool write_failed_ = false;
};

}  // namespace

CipherOutcome CipherRest(platform::File& source, platform::FileReplacement& target, Rc4& rc4,
                         const uint8_t* lead, size_t lead_size) {
  Run run(kFirstRunSize);
  if (lead_size > 0) std::memcpy(run.bytes.get(), lead, lead_size);
  size_t got = 0;
  if (!source.Read(run.bytes.get() + lead_size, kFirstRunSize - lead_size, &got)) {
    return CipherOutcome::kReadFailed;
  }
  run.size = lead_size + got;
  for (int done = 0; run.size > 0; ++done) {
    if (run.size == run.capacity && done == kRunsBeforeHelper) {
      Pipeline pipeline(source, target);
      if (pipeline.Start()) {
        pipeline.Release(std::move(run));
        return pipeline.CipherAll(rc4);
      }
    }
    rc4.Apply(run.bytes.get(), run.size);
    if (!target.Write(run.bytes.get(), run.size)) return CipherOutcome::kWriteFailed;
    if (!ReadRun(source, &run)) return CipherOutcome::kReadFailed;
  }
  return CipherOutcome::kDone;
}

}  // namespace kst::securefolder
