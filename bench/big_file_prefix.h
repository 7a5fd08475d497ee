// A throw-away machine prefix under /tmp for benchmarks that need big files,
// removed with everything in it when the benchmark ends.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/machine.h"

namespace kst::bench {

inline constexpr size_t kBigFileSize = 200u * 1024 * 1024;

class BigFilePrefix {
 public:
  BigFilePrefix() {
    char pattern[] = "/tmp/kst-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    root_ = pattern;
    platform::CreateMachineOptions options;
    options.prefix = root_ + "/prefix";
    if (!platform::CreateMachine(options)) std::fprintf(stderr, "cannot create a prefix\n");
    platform::UsePrefix(options.prefix);
    platform::CreateDirectory("C:\\bench");
  }
  ~BigFilePrefix() {
    platform::UsePrefix("");
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }
  BigFilePrefix(const BigFilePrefix&) = delete;
  BigFilePrefix& operator=(const BigFilePrefix&) = delete;

  std::string Host(const std::string& windows_path) const {
    return platform::ToHostPath(windows_path).value_or("");
  }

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

 private:
  std::string root_;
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
