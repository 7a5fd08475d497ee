/*
 * Runs the real-time monitor on a detached thread that shares a Run with the Monitor through a
 * shared_ptr, so the Run outlives a stopped, forgotten thread. Stop sets the flag, cancels any
 * fetch in flight through the published device pointer, and wakes the waits. Run::Open and
 * Run::Close publish and withdraw that pointer under the mutex. Each pass fetches one path, waits
 * for its writer to settle, normalizes it, asks the engine for a virus and lets the engine handle
 * a hit.
 */
#include "qsscan/monitor.h"

#include <cstdio>
#include <thread>

#include "core/log.h"
#include "platform/devices.h"
#include "platform/utf16.h"
#include "platform/win_error.h"
#include "qsscan/native_path.h"

namespace kst::qsscan {
namespace {

constexpr size_t kFetchUnits = kFetchBufferBytes / sizeof(char16_t);


}  // namespace

bool Monitor::Run::Wait(uint32_t ms) {
  std::unique_lock lock(mu);
  wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop.load(); });
  return !stop;
}

std::unique_ptr<platform::DeviceHandle> Monitor::Run::Open() {
  std::unique_ptr<platform::DeviceHandle> handle = platform::OpenDevice(kMonitorDevice);
  std::lock_guard lock(mu);
  device = handle.get();
  // A Stop that came before the pointer was published found no device to cancel; cancelling here
  // keeps that request from being lost.
  if (handle && stop) handle->Cancel();
  return handle;
}

void Monitor::Run::Close(std::unique_ptr<platform::DeviceHandle>& handle) {
  {
    std::lock_guard lock(mu);
    device = nullptr;
  }
  handle.reset();
}

Monitor::~Monitor() {
  if (!run_) return;
  // Stop resets run_, so this copy keeps the Run alive while ended is watched.
  std::shared_ptr<Run> run = run_;
  Stop();
  while (!run->ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int Monitor::Start() {
  engine_.EnsureLoaded();
  if (run_) return 0;
  auto run = std::make_shared<Run>();
  try {
    std::thread(&Monitor::Loop, std::ref(engine_), times_, run).detach();
  } catch (const std::system_error&) {
    return 0;
  }
  run_ = std::move(run);
  return 1;
}

int Monitor::Stop() {
  if (run_) {
    {
      std::lock_guard lock(run_->mu);
      run_->stop = true;
      if (run_->device) run_->device->Cancel();
    }
    run_->wake.notify_all();
    run_.reset();
  }
  return 1;
}

void Monitor::Loop(ScanEngine& engine, MonitorTimes times, std::shared_ptr<Run> run) {
  ++live_threads_;
  // Declared before CloseOnExit so it is destroyed after it: ended becomes true only once the
  // device handle is closed.
  struct EndMark {
    Run& run;
    ~EndMark() {
      --live_threads_;
      run.ended = true;
    }
  } end_mark{*run};
  std::unique_ptr<platform::DeviceHandle> device = run->Open();
  struct CloseOnExit {
    Run& run;
    std::unique_ptr<platform::DeviceHandle>& device;
    ~CloseOnExit() { run.Close(device); }
  } close_on_exit{*run, device};
  if (!device) {
    std::printf("Error: CreateFile failed\n");
    std::fflush(stdout);
    return;
  }
  DeviceNameMap devices;
  bool device_lost = false;
  char16_t buffer[kFetchUnits];
  while (!run->stop) {
    std::fill(std::begin(buffer), std::end(buffer), u'\0');
    uint32_t got = 0;
    if (!device) {
      device = run->Open();
      if (device) core::LogLine("Real-time monitor: the driver's device is back\n");
    }
    if (device && !device->IoControl(kCodeNextPath, nullptr, 0, buffer, kFetchBufferBytes, &got)) {
      const uint32_t error = platform::GetLastError();
      if (run->stop) break;
      if (error == platform::kErrorDeviceNotConnected) {
        if (!device_lost) core::LogLine("Real-time monitor: the driver's device is gone\n");
        run->Close(device);
      } else {
        core::LogLine("Real-time monitor: can't fetch the next path, error code=%u\n", error);
      }
      std::fill(std::begin(buffer), std::end(buffer), u'\0');
    }
    device_lost = !device;
    // kFetchUnits is 1024 here (2048 bytes); forcing the last unit to NUL bounds the u16string
    // construction below.
    buffer[kFetchUnits - 1] = u'\0';  // a driver's answer without its terminator
    const std::u16string fetched(buffer);
    if (!fetched.empty()) {
      if (!run->Wait(times.settle_ms)) break;
      const std::u16string path = NormalizeNativePath(fetched, devices);
      std::printf("%s\n", platform::Utf16ToUtf8Lossy(path).c_str());
      std::fflush(stdout);
      std::optional<std::string> virus = engine.Lookup(path);
      if (virus && !virus->empty()) {
        engine.HandleInfectedFile(*virus, path, [&] {
          uint32_t ignored = 0;
          // The path goes back with its terminator, so a 10-unit path is sent as 22 bytes.
          const uint32_t bytes = static_cast<uint32_t>((fetched.size() + 1) * sizeof(char16_t));
          if (device && !device->IoControl(kCodeTreated, fetched.c_str(), bytes, nullptr, 0, &ignored))
            core::LogLine("Real-time monitor: can't tell the driver about %s, error code=%u\n",
                          platform::Utf16ToUtf8Lossy(fetched).c_str(), platform::GetLastError());
        });
      }
    }
    if (!run->Wait(times.between_ms)) break;
    // With the defaults, an empty fetch waits 10 then 1000 ms, while a fetched path waits only 10
    // ms after its 500 ms settle.
    if (fetched.empty() && !run->Wait(times.idle_ms)) break;
  }
}

}  // namespace kst::qsscan
