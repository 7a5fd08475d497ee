// Counting and cleaning a browser cache of 50,000 entries with their files,
// beside `find DIR -type f -delete` on the same tree made the same way. The
// per-entry counter is the whole step's time divided by the entries.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/big_file_prefix.h"
#include "clean/browser_traces.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/shell_folders.h"
#include "platform/url_cache.h"

namespace {

// Points at the prefix that main creates. BM_FindDelete reads it to find the cache folder on the
// host, so it is valid only while main runs the benchmarks.
kst::bench::BigFilePrefix* g_prefix = nullptr;

// A cache as browsing leaves it: one small page or image per entry.
void FillCache(int entries) {
  // Every entry whose index is divisible by 3 is a .gif and the rest are .html, spread over 97
  // host names. Bodies run from 200 to 1,999 bytes, so entry 5 gets 205 bytes of 'c'.
  for (int i = 0; i < entries; ++i) {
    const std::string url = "http://site" + std::to_string(i % 97) + ".test/page" +
                            std::to_string(i) + (i % 3 ? ".html" : ".gif");
    std::string local;
    // A failed entry stops the fill early; the count check in BM_CountAndCleanCache then reports
    // the shortfall.
    if (!kst::platform::CreateUrlCacheEntry(url, "", &local)) return;
    if (std::FILE* f = kst::platform::OpenStream(local, "wb")) {
      const std::string body(200 + i % 1800, 'c');
      std::fwrite(body.data(), 1, body.size(), f);
      std::fclose(f);
    }
    kst::platform::CommitUrlCacheEntry(url, local, 0, 0, kst::platform::kNormalCacheEntry, "");
  }
}

void CountEntries(benchmark::State& state) {
  state.counters["entries"] = static_cast<double>(state.range(0));
  // The rate multiplies by the iterations and divides by the time, and the inversion turns it into
  // seconds per entry. For example, 2 iterations of 50,000 entries in 1 s of real time give 10 µs.
  state.counters["per_entry"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CountAndCleanCache(benchmark::State& state) {
  for (auto _ : state) {
    // Filling the cache is left out of the timing.
    state.PauseTiming();
    FillCache(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    const kst::clean::TraceAmount found = kst::clean::CountCacheEntries();
    kst::clean::CleanBrowserCache();
    if (found.items != state.range(0)) state.SkipWithError("the count missed entries");
  }
  CountEntries(state);
}

void BM_FindDelete(benchmark::State& state) {
  const std::string cache =
      g_prefix->Host(kst::platform::SpecialFolderPath(kst::platform::kCsidlInternetCache));
  for (auto _ : state) {
    state.PauseTiming();
    FillCache(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    const pid_t pid = fork();
    if (pid == 0) {
      // The _exit call keeps a failed exec from running the parent's benchmark loop in the child.
      execlp("find", "find", cache.c_str(), "-type", "f", "-delete", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The untimed removal of the index files lets the next FillCache start from an empty cache.
    state.PauseTiming();
    std::remove(kst::platform::UrlCacheIndexFile().c_str());  // the entries of the deleted files
    std::remove((kst::platform::UrlCacheIndexFile() + "-wal").c_str());
    std::remove((kst::platform::UrlCacheIndexFile() + "-shm").c_str());
    state.ResumeTiming();
  }
  CountEntries(state);
}

// Real time is needed because find does its work in a child process.
BENCHMARK(BM_FindDelete)->Arg(50000)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountAndCleanCache)
    ->Arg(50000)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  kst::bench::BigFilePrefix prefix;
  g_prefix = &prefix;
  // The install folder and its setting are written before any benchmark runs.
  kst::platform::CreateDirectory("C:\\Program Files\\Kestrel");
  kst::core::WriteRegString(kst::platform::RegRoot::kLocalMachine, kst::core::kSettingsKey,
                            kst::core::setting::kDir, "C:\\Program Files\\Kestrel");
  kst::core::OverrideExecutablePath("C:\\Program Files\\Kestrel\\KstApp.exe");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
