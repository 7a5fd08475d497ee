// ShredFile on a 200 MB file beside `shred -n 0 -z -u` on the same file:
// one overwriting pass pushed to the device, then the unlink.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "bench/big_file_prefix.h"
#include "clean/shred_file.h"

namespace {

// A path inside the prefix; Host maps it to the host path for the shred tool.
constexpr char kVictim[] = "C:\\bench\\victim.bin";

// Set in main before any case runs; the cases use it unchecked.
kst::bench::BigFilePrefix* g_prefix = nullptr;

void BM_ShredFile(benchmark::State& state) {
  for (auto _ : state) {
    // Each iteration needs a fresh file because both cases delete it; writing and syncing it stay
    // out of the timing.
    state.PauseTiming();
    g_prefix->WriteBigFile(kVictim);
    state.ResumeTiming();
    kst::clean::ShredFile(kVictim);
  }
  kst::bench::CountBigFiles(state);
}

void BM_ShredTool(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    g_prefix->WriteBigFile(kVictim);
    const std::string host = g_prefix->Host(kVictim);
    state.ResumeTiming();
    // Timing includes starting the tool's process.
    const pid_t pid = fork();
    if (pid == 0) {
      execlp("shred", "shred", "-n", "0", "-z", "-u", host.c_str(), static_cast<char*>(nullptr));
      // Reached only when exec fails, so the status check reports an error.
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("shred failed");
  }
  kst::bench::CountBigFiles(state);
}

BENCHMARK(BM_ShredTool)->Apply(kst::bench::BigFileCase);
BENCHMARK(BM_ShredFile)->Apply(kst::bench::BigFileCase);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Lives across every case and is removed when main returns.
  kst::bench::BigFilePrefix prefix;
  g_prefix = &prefix;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
