// Registry calls on a hive the size of a workstation's settings key: value
// reads and writes, key opening and enumeration.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/machine.h"
#include "platform/registry.h"

namespace kst::platform {
namespace {

// All benchmarks use this one key under the current user's hive.
constexpr char kKeyPath[] = "Software\\Quillon\\kstguard";

// A throw-away prefix holding only the hives, removed at exit.
class BenchHives {
 public:
  BenchHives() {
    char dir[] = "/tmp/kst-bench-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    root_ = dir;
    // Only UsePrefix is called, so the prefix holds hives and nothing else of a machine.
    UsePrefix(root_);
    // A non-zero result from RegCreateKey means failure and ends the run.
    if (RegCreateKey(RootKey(RegRoot::kCurrentUser), kKeyPath, kKeyAllAccess, &key_)) std::abort();
    for (int i = 0; i < 100; ++i) {
      RegSetString(key_, "value" + std::to_string(i),
                   "C:\\Program Files\\Kestrel\\" + std::to_string(i));
    }
  }
  ~BenchHives() {
    // Hives are closed before the prefix is left and its folder removed.
    CloseRegistryHives();
    UsePrefix("");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // The key lives in a function-local static, so the reference stays valid until exit.
  const RegKey& key() const { return key_; }

 private:
  std::string root_;
  RegKey key_;
};

BenchHives& Hives() {
  static BenchHives hives;
  return hives;
}

void BM_QueryValue(benchmark::State& state) {
  const RegKey& key = Hives().key();
  RegValue value;
  for (auto _ : state) {
    if (RegQueryValue(key, "value50", &value)) state.SkipWithError("query failed");
    benchmark::DoNotOptimize(value.data.data());
  }
}
BENCHMARK(BM_QueryValue);

void BM_SetDword(benchmark::State& state) {
  const RegKey& key = Hives().key();
  uint32_t n = 0;
  for (auto _ : state) {
    // n starts at 1 and rises with each write, so every write stores a new number in "counter".
    if (RegSetDword(key, "counter", ++n)) state.SkipWithError("set failed");
  }
}
BENCHMARK(BM_SetDword);

void BM_SetBinary(benchmark::State& state) {
  const RegKey& key = Hives().key();
  std::string data(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    // Changing the first byte makes each write differ from the last; the two sizes are 4 KB and
    // 256 KB.
    data[0]++;
    if (RegSetValue(key, "blob", kRegBinary, data.data(), data.size()))
      state.SkipWithError("set failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetBinary)->Arg(4096)->Arg(256 * 1024);

void BM_OpenKey(benchmark::State& state) {
  Hives();
  // One RegKey is reopened on every iteration.
  RegKey key;
  for (auto _ : state) {
    if (RegOpenKey(RootKey(RegRoot::kCurrentUser), kKeyPath, kKeyRead, &key))
      state.SkipWithError("open failed");
  }
}
BENCHMARK(BM_OpenKey);

void BM_EnumerateHundredValues(benchmark::State& state) {
  const RegKey& key = Hives().key();
  RegValue value;
  for (auto _ : state) {
    uint32_t i = 0;
    while (RegEnumValue(key, i, &value) == 0) ++i;
    benchmark::DoNotOptimize(i);
  }
}
BENCHMARK(BM_EnumerateHundredValues);

}  // namespace
}  // namespace kst::platform

BENCHMARK_MAIN();
