// Real-time protection in a machine prefix of its own, with the built
// qsfm.sys as the driver.
//   BM_CloseToDetection/0|1        file closed -> file treated (fanotify|inotify)
//   BM_WriteSmallFiles/0|1|2       10,000 files of 64 bytes without the
//                                  substitute, with it on fanotify, on inotify
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "bench/bench_prefix.h"
#include "bench/suite_bin.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/services.h"
#include "qsscan/definitions.h"
#include "qsscan/definitions_container.h"
#include "qsscan/monitor.h"
#include "qsscan/scan_engine.h"
#include "tests/qsscan/test_files.h"
#include "ui/scripted_view.h"
#include "ui/virtual_time_event_loop.h"

namespace {

namespace fs = std::filesystem;
using namespace kst;
using Clock = std::chrono::steady_clock;

constexpr char kProgramFolder[] = "C:\\Program Files\\Kestrel";
constexpr char kDriver[] = "C:\\Program Files\\Kestrel\\qsfm.sys";

// The stream is closed when out goes out of scope at the end of this function, so the file is
// closed by the time WriteFile returns.
void WriteFile(const std::string& host, const std::string& bytes) {
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// One prefix for the whole run, removed at exit with any service it runs.
class RealtimePrefix : public bench::BenchPrefix {
 public:
  RealtimePrefix() {
    // Host() maps the Windows program folder to its place in this prefix.
    const std::string install = Host(kProgramFolder);
    fs::create_directories(install + "/kgdownload");
    // Copies qsfm.sys from the built suite to the driver path that the service below points at.
    fs::copy_file(bench::SuiteBin() / "qsfm.sys", Host(kDriver));
    std::string body;
    // kDroppedPairs two-line entries come before the test signature and its name, which are added
    // last.
    for (size_t i = 0; i < qsscan::kDroppedPairs; ++i) body += "00000000000000000000000000000000\nX\n";
    body += std::string(qsscan::testing::kEicarSignature) + "\nEICAR-Test-File\n";
    // The container is sealed with the key bytes 1, 2, 3, 4 and written to kgdownload\qshn2.dat in
    // the program folder.
    WriteFile(install + "/kgdownload/qshn2.dat", qsscan::SealContainer(body, {1, 2, 3, 4}));
  }
  // Services are stopped before the prefix they run in is removed.
  ~RealtimePrefix() { platform::StopAllServices(); }
};

RealtimePrefix& Prefix() {
  static RealtimePrefix prefix;
  return prefix;
}

// Runs the substitute with a backend ("" none) for the life of the object.
class Substitute {
 public:
  explicit Substitute(const char* backend) {
    // An empty backend leaves service_ null: no substitute runs and ok() reports true.
    if (!*backend) return;
    auto manager = platform::ServiceManager::Open(platform::kScManagerAllAccess);
    platform::ServiceConfig config{"qsfm", "qsfm", platform::kServiceKernelDriver,
                                   platform::kServiceDemandStart, platform::kServiceErrorNormal,
                                   kDriver};
    // The result of CreateService is not used; opening by name afterwards takes the same path
    // whether the service was created now or by an earlier Substitute.
    manager->CreateService(config, platform::kServiceAllAccess);
    service_ = manager->OpenService("qsfm", platform::kServiceAllAccess);
    // The backend is in the environment only for the length of Start, so it reaches what Start
    // launches and no later process.
    setenv("KESTREL_QSFM_BACKEND", backend, 1);
    ok_ = service_ && service_->Start();
    unsetenv("KESTREL_QSFM_BACKEND");
  }
  ~Substitute() {
    // Sends a stop to the service so the next benchmark starts it again with its own backend.
    if (service_) service_->Control(platform::kServiceControlStop, nullptr);
  }
  bool ok() const { return ok_ || !service_; }

 private:
  std::unique_ptr<platform::Service> service_;
  bool ok_ = false;
};

const char* Backend(int64_t arg) {
  // 0 gives "" (no substitute), 1 gives "fanotify" and anything else "inotify", so 2 gives
  // inotify.
  return arg == 0 ? "" : arg == 1 ? "fanotify" : "inotify";
}

void BM_CloseToDetection(benchmark::State& state) {
  Prefix();
  // Here argument 0 means fanotify and 1 means inotify, with no case without a substitute.
  Substitute substitute(state.range(0) == 0 ? "fanotify" : "inotify");
  if (!substitute.ok()) {
    state.SkipWithError("the substitute did not start");
    return;
  }
  ui::ScriptedView view("dialog:145 => 1101 check=1\n", "");
  ui::SetView(&view);
  platform::FakeClock notice_clock;
  qsscan::EngineOptions options;
  options.program_folder = kProgramFolder;
  // Notice dialogs run on an event loop driven by the fake clock rather than the wall clock.
  options.notice_loop = [&]() -> std::unique_ptr<ui::EventLoop> {
    return std::make_unique<ui::VirtualTimeEventLoop>(&notice_clock);
  };
  qsscan::ScanEngine engine(options);
  qsscan::Monitor monitor(engine);
  monitor.Start();
  const std::string dir = *platform::ToHostPath("C:\\") + "/bench";
  fs::create_directories(dir);
  // Gives the monitor 1.5 s after Start before the first file is written.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  int n = 0;
  for (auto _ : state) {
    const std::string file = dir + "/eicar" + std::to_string(n++) + ".com";
    WriteFile(file, qsscan::testing::EicarTestFile());  // closed on return
    const auto closed = Clock::now();
    // Polls every 1 ms until the file is gone or 10 s have passed, so a missed detection shows as
    // about 10 s instead of hanging.
    while (fs::exists(file) && Clock::now() - closed < std::chrono::seconds(10))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // With manual time only this span counts; the pause that follows is left out.
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - closed).count());
    // Lets the monitor fall idle between files, as it mostly is.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  }
  monitor.Stop();
  // The monitor is stopped first so that no new notices arrive while pending ones are waited for;
  // the view is unset only after that.
  engine.WaitForNotices();
  ui::SetView(nullptr);
}
BENCHMARK(BM_CloseToDetection)->Arg(0)->Arg(1)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

void BM_WriteSmallFiles(benchmark::State& state) {
  Prefix();
  Substitute substitute(Backend(state.range(0)));
  if (!substitute.ok()) {
    state.SkipWithError("the substitute did not start");
    return;
  }
  const std::string root = *platform::ToHostPath("C:\\");
  const std::string payload(64, 'x');
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each round writes into a new folder named by argument and round, such as w1-3.
    const std::string dir = root + "/w" + std::to_string(state.range(0)) + "-" + std::to_string(round++);
    fs::create_directories(dir);
    // Folder creation and the 200 ms settle are outside timing, as is the removal below; only the
    // 10,000 writes of 64 bytes are timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    state.ResumeTiming();
    for (int i = 0; i < 10'000; ++i) WriteFile(dir + "/f" + std::to_string(i), payload);
    state.PauseTiming();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WriteSmallFiles)->Arg(0)->Arg(1)->Arg(2)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
