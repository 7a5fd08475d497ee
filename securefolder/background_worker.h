// The Secure Folder's background worker: one thread for the whole run of the
// main window that takes long jobs off the UI thread. The UI hands a job
// over through the parameter block and its job code; the worker polls the
// code every 100 ms, runs the job and clears the code. While the code is not
// 0 the program counts as busy: the hand-off poll and the auto-logout wait.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/event_loop.h"

namespace kst::securefolder {

inline constexpr uint32_t kJobNone = 0;
inline constexpr uint32_t kJobEncryptionPass = 1;
inline constexpr uint32_t kJobPackage = 2;
// How long the window's end waits for a running job.
inline constexpr uint32_t kWorkerStopWaitMs = 2000;
inline constexpr uint32_t kWorkerPollMs = 100;

// The parameter block, owned by the main window. The UI writes the fields
// before it sets the job code; the worker reads them after it saw the code.
struct JobParameters {
  ui::WindowHandle window = 0;
  std::atomic<uint32_t> stop{0};
  std::atomic<uint32_t> job{kJobNone};
  // Progress window of the running job, when it has one.
  ui::WindowHandle progress = 0;
  // Packaging of a self-extracting executable.
  std::vector<std::string> sources;
  std::string destination;
  std::string header_file;
  std::string password;
  // Encryption pass: whose files, where.
  std::string pass_user;
  std::string pass_password;
  std::string pass_folder;
};

class BackgroundWorker {
 public:
  using Job = std::function<void(JobParameters&)>;

  BackgroundWorker() = default;
  ~BackgroundWorker() { Stop(); }
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;

  // What a job code runs; set before Start. Unknown codes are cleared.
  void SetJob(uint32_t code, Job job) { jobs_[code] = std::move(job); }

  // StartWorker: the block's window, stop flag and code reset, the thread up.
  void Start(ui::WindowHandle window);
  // StopWorker: sets the stop flag and waits for the thread; a job that does
  // not end within two seconds is logged ("error thread") and waited for, as
  // cutting it off would leave its file half done. Harmless when not started.
  void Stop();

  // Hands a job over when none is pending (UI thread only): the block's
  // fields are filled by `fill` first. False when a job is pending or the
  // worker does not run.
  bool Post(uint32_t code, const std::function<void(JobParameters&)>& fill = {});
  // Stores a code as the 1130 message does (UI thread).
  void SetCode(uint32_t code);
  bool pending() const { return block_.job.load() != kJobNone; }
  bool running() const { return thread_.joinable(); }
  uint32_t code() const { return block_.job.load(); }
  // Real-time wait until no job is pending; false on timeout.
  bool WaitIdle(uint32_t timeout_ms);
  JobParameters& block() { return block_; }

 private:
  void Loop();

  JobParameters block_;
  std::map<uint32_t, Job> jobs_;
  std::thread thread_;
  std::mutex mutex_;  // guards nothing but the waits below
  std::condition_variable wake_;
  std::condition_variable idle_;
};

}  // namespace kst::securefolder
