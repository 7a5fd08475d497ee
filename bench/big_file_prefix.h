// A benchmark's machine prefix with a C:\bench folder for big files.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_prefix.h"
#include "platform/files.h"

namespace kst::bench {

inline constexpr size_t kBigFileSize = 200u * 1024 * 1024;

class BigFilePrefix : public BenchPrefix {
 public:
  BigFilePrefix() { platform::CreateDirectory("C:\\bench"); }

  // Writes `size` bytes of varied content and pushes them to the device, so
  // the measured step does not pay for flushing the setup's writes.
  void WriteBigFile(const std::string& windows_path, size_t size = kBigFileSize) const {
    const std::string host = Host(windows_path);
    std::FILE* file = std::fopen(host.c_str(), "wb");
    if (file == nullptr) return;
    std::vector<unsigned char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 131 + 7);
    for (size_t done = 0; done < size; done += block.size()) {
      std::fwrite(block.data(), 1, std::min(block.size(), size - done), file);
    }
    std::fflush(file);
    fsync(fileno(file));
    std::fclose(file);
  }
};

// Each big-file case runs three times on the wall clock, with the CPU time of
// the whole process (helper threads and the kernel's share included).
inline void BigFileCase(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);
}

// Bytes per second of a case that handles one big file per iteration.
inline void CountBigFiles(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBigFileSize);
}

}  // namespace kst::bench
