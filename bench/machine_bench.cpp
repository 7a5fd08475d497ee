// Cost of a fresh prefix and of the per-call machine lookups.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/machine.h"
#include "platform/shell_folders.h"

namespace {
namespace fs = std::filesystem;
using namespace kst::platform;

std::string TempRoot() {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp replaces the six X's in place with a unique name and creates the folder; the process
  // aborts if it cannot.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kst-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

void BM_CreateMachine(benchmark::State& state, const char* os) {
  const std::string root = TempRoot();
  int n = 0;
  for (auto _ : state) {
    CreateMachineOptions options;
    // Each iteration makes a new prefix (p0, p1, ...), so none is reused; all of them are removed
    // with root at the end.
    options.prefix = root + "/p" + std::to_string(n++);
    options.os = os;
    if (!CreateMachine(options)) state.SkipWithError("CreateMachine failed");
  }
  // Leaves the last prefix made before deleting the folders under it.
  UsePrefix("");
  fs::remove_all(root);
}
// The captured string is passed as os, once as "xp" and once as "98".
BENCHMARK_CAPTURE(BM_CreateMachine, xp, "xp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CreateMachine, 98, "98")->Unit(benchmark::kMillisecond);

// The lookups below run against one prefix made once.
struct OnePrefix {
  OnePrefix() : root(TempRoot()) {
    CreateMachineOptions options;
    options.prefix = root + "/prefix";
    if (!CreateMachine(options)) std::abort();
  }
  ~OnePrefix() {
    UsePrefix("");
    fs::remove_all(root);
  }
  std::string root;
};

OnePrefix& Prefix() {
  // Function-local static, built by the first benchmark that calls Prefix even when two threads
  // call it at once, and removed at exit.
  static OnePrefix prefix;
  return prefix;
}

void BM_PrefixDir(benchmark::State& state) {
  Prefix();
  for (auto _ : state) benchmark::DoNotOptimize(PrefixDir());
}
// Runs once with one thread and again with two, to show whether concurrent callers slow each other
// down.
BENCHMARK(BM_PrefixDir)->ThreadRange(1, 2);

void BM_IsAdmin(benchmark::State& state) {
  Prefix();
  for (auto _ : state) benchmark::DoNotOptimize(IsAdmin());
}
BENCHMARK(BM_IsAdmin)->ThreadRange(1, 2);

void BM_SpecialFolderPath(benchmark::State& state) {
  Prefix();
  for (auto _ : state) benchmark::DoNotOptimize(SpecialFolderPath(kCsidlCookies));
}
BENCHMARK(BM_SpecialFolderPath);

void BM_GetEnvironmentVariable(benchmark::State& state) {
  Prefix();
  for (auto _ : state) benchmark::DoNotOptimize(GetEnvironmentVariable("TEMP"));
}
BENCHMARK(BM_GetEnvironmentVariable);

}  // namespace

BENCHMARK_MAIN();
