// Fetching and installing virus definitions from a loopback server, in a
// machine prefix of its own.
//   BM_CurlDownload         curl -o of the 50 MB definitions file
//   BM_FetchAndInstall      the update's download, checksum and rename of the
//                           same file (goal: at most 1.2 x BM_CurlDownload)
//   BM_ReloadWhileScanning  ReloadKGDB of it while another thread keeps
//                           calling ScanOneFile; max_scan_wait_ms is the
//                           longest single scan during the reload (goal: 50);
//                           max_scan_idle_ms is the same without a reload, for
//                           what the machine's load alone costs
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/big_file_prefix.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/registry.h"
#include "qsscan/scan_engine.h"
#include "tests/support/loopback_http_server.h"
#include "tools/kst-dbtool/definitions_format.h"
#include "update/download.h"
#include "update/locations.h"
#include "update/update_host.h"
#include "update/update_worker.h"

// The environment that posix_spawnp passes to curl.
extern char** environ;

namespace {

using namespace kst;

// 50 MiB (50 × 2^20 bytes): the size the definition pairs are built up to, and the byte count
// reported per iteration.
constexpr size_t kDefinitionsBytes = 50u << 20;

// The prefix, an installation in it, and the served definitions file.
struct Setup {
  Setup() {
    core::WriteRegString(platform::RegRoot::kLocalMachine, core::kSettingsKey, core::setting::kDir,
                         "C:\\bench");
    core::OverrideExecutablePath("C:\\bench\\KstApp.exe");
    platform::CreateDirectory("C:\\bench\\kgdownload");
    std::vector<dbtool::DefinitionPair> pairs;
    char signature[40];
    // Pairs are added until a running estimate, 34 bytes plus the name length for each pair,
    // reaches kDefinitionsBytes. The image is therefore near that size rather than exactly it.
    for (size_t bytes = 0; bytes < kDefinitionsBytes;) {
      // Each signature is the pair index times a constant, printed as 32 zero-padded upper-case
      // hex digits; index 0 gives 32 zeros.
      std::snprintf(signature, sizeof(signature), "%032zX", pairs.size() * 2654435761u);
      pairs.push_back({signature, "Bench.Virus." + std::to_string(pairs.size())});
      bytes += 34 + pairs.back().name.size();
    }
    std::string image, error;
    dbtool::BuildDefinitionsImage(pairs, 0, dbtool::kDefaultScrambleKey, &image, &error);
    // The image is written to the host path so the loopback server can serve it as a file.
    served = prefix.Host("C:\\bench\\served.dat");
    BigWrite(served, image);
    prefix.WriteBigFile("C:\\bench\\scanned.bin", 4096);
    // The request path is answered with the served file's body. The lambda runs at once and
    // captures served, which is already set.
    server.Set("/qs_scan/qshn2.dat", [&] {
      kst::testing::HttpAnswer a;
      a.body_file = served;
      return a;
    }());
    url = server.Url("/qs_scan/qshn2.dat");
  }
  static void BigWrite(const std::string& host, const std::string& bytes) {
    std::FILE* f = std::fopen(host.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  bench::BigFilePrefix prefix;
  kst::testing::LoopbackHttpServer server;
  std::string served;
  std::string url;
};

// A function-local static, so the prefix, the files and the server are built once, on the first
// benchmark's call, and shared by all three benchmarks.
Setup& TheSetup() {
  static Setup setup;
  return setup;
}

void BM_CurlDownload(benchmark::State& state) {
  Setup& s = TheSetup();
  const std::string out = s.prefix.Host("C:\\bench\\curl.dat");
  for (auto _ : state) {
    std::vector<std::string> args = {"curl", "-s", "-o", out, s.url};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // A spawn failure is taken to mean curl is missing, and it ends the benchmark.
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("curl is not installed");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  // Counts the nominal kDefinitionsBytes per iteration, not the image's exact size, so both
  // download benchmarks report throughput against the same figure.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDefinitionsBytes));
}
// MinTime(3) repeats the download until at least 3 seconds have been measured.
BENCHMARK(BM_CurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_FetchAndInstall(benchmark::State& state) {
  Setup& s = TheSetup();
  update::StoredVersionsHost host;
  for (auto _ : state) {
    if (!update::InstallDefinitions(s.url, "qshn2.dat", host)) {
      state.SkipWithError("the definitions were not installed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDefinitionsBytes));
}
BENCHMARK(BM_FetchAndInstall)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_ReloadWhileScanning(benchmark::State& state) {
  Setup& s = TheSetup();
  update::StoredVersionsHost host;
  // Installs the definitions once so the engine has a file to load and reload.
  update::InstallDefinitions(s.url, "qshn2.dat", host);
  qsscan::EngineOptions options;
  options.program_folder = "C:\\bench";
  qsscan::ScanEngine engine(options);
  engine.EnsureLoaded();
  const std::string scanned = "C:\\bench\\scanned.bin";
  std::atomic<bool> reloading{false};
  std::atomic<bool> done{false};
  std::atomic<int64_t> worst_us{0};
  std::atomic<int64_t> idle_worst_us{0};
  std::atomic<int64_t> scans{0};
  // Raises worst to us when us is larger, without a lock. A failed compare_exchange_weak reloads
  // seen, and the loop ends once us is no longer larger. With worst at 800 and us at 1,200, 1,200
  // is stored.
  auto note = [](std::atomic<int64_t>& worst, int64_t us) {
    int64_t seen = worst;
    while (us > seen && !worst.compare_exchange_weak(seen, us)) {
    }
  };
  std::thread scanner([&] {
    char name[64];
    while (!done) {
      const auto start = std::chrono::steady_clock::now();
      engine.ScanOneFile(scanned.c_str(), name, sizeof(name));
      const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
      // A scan counts toward the reload when the flag is set as the scan ends, so one that began
      // before the reload still lands in worst_us.
      if (reloading) {
        ++scans;
        note(worst_us, us);
      } else {
        note(idle_worst_us, us);
      }
    }
  });
  // Two seconds of scanning before any reload give max_scan_idle_ms its samples.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  for (auto _ : state) {
    // Only the reload is timed; the flag brackets it for the scanner.
    reloading = true;
    engine.Reload();
    reloading = false;
  }
  // The scanner is stopped and joined before the atomics are read, so the counters are final.
  done = true;
  scanner.join();
  state.counters["max_scan_wait_ms"] = static_cast<double>(worst_us) / 1000.0;
  state.counters["max_scan_idle_ms"] = static_cast<double>(idle_worst_us) / 1000.0;
  state.counters["scans_during_reload"] = static_cast<double>(scans);
  state.counters["definitions"] = static_cast<double>(engine.definition_count());
}
BENCHMARK(BM_ReloadWhileScanning)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
