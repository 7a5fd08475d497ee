// The real-time monitor: one thread that fetches the paths the driver
// reports, tests each file and lets the user treat it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/devices.h"
#include "qsscan/scan_engine.h"

namespace kst::qsscan {

inline constexpr char kMonitorDevice[] = "\\\\.\\DozazOza";
inline constexpr uint32_t kCodeNextPath = 0x0022200C;
inline constexpr uint32_t kCodeTreated = 0x00222010;
inline constexpr uint32_t kFetchBufferBytes = 2048;

struct MonitorTimes {
  uint32_t settle_ms = 500;  // before a fetched file is tested, so its writer can finish
  uint32_t between_ms = 10;  // between fetches
  uint32_t idle_ms = 1000;   // more when nothing was pending
};

// Starts and stops the monitor thread. Start and Stop come from one thread
// (the main program's user-interface thread).
class Monitor {
 public:
  explicit Monitor(ScanEngine& engine, MonitorTimes times = {}) : engine_(engine), times_(times) {}
  // Stops a running thread and waits until it has ended.
  ~Monitor();

  // StartMonitor: loads the definitions if no load was done; 0 when a thread
  // is recorded already, else 1 once the thread was created.
  int Start();
  // StopMonitor: asks the recorded thread to end and forgets it; it closes its
  // device handle on its way out, after a detection dialog it may be showing.
  // Always 1.
  int Stop();
  bool running() const { return run_ != nullptr; }
  // Monitor threads of this process that have not ended, stopped ones included.
  static int live_threads() { return live_threads_; }

 private:
  // What one thread shares with its starter; outlives a forgotten thread.
  struct Run {
    std::mutex mu;  // guards device and the waits below
    std::condition_variable wake;
    // The thread's open device, so a stop can cancel a fetch the driver holds.
    platform::DeviceHandle* device = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    // Sleeps up to ms; false once asked to stop.
    bool Wait(uint32_t ms);
    // Opens the device and shows it to Stop; null when it cannot be opened.
    std::unique_ptr<platform::DeviceHandle> Open();
    void Close(std::unique_ptr<platform::DeviceHandle>& device);
  };
  static void Loop(ScanEngine& engine, MonitorTimes times, std::shared_ptr<Run> run);

  static inline std::atomic<int> live_threads_{0};
  ScanEngine& engine_;
  MonitorTimes times_;
  std::shared_ptr<Run> run_;
};

}  // namespace kst::qsscan
