// The Secure Folder's encryption pass over a tree of 2,000 files (200 MB in
// all, 20 folders of 100), beside `openssl enc -rc4` of a tar of the same
// tree in the same run; "vs_openssl" is the pass's time over openssl's (goal:
// at most 1.5). And the pass over the same tree once everything is a .vxf:
// what the two-second timer costs while nothing is plain (goal: under 50 ms).
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/big_file_prefix.h"
#include "platform/files.h"
#include "securefolder/tree_walk.h"

namespace {
namespace sf = kst::securefolder;
namespace platform = kst::platform;

constexpr char kFolder[] = "C:\\Kestrel\\Secure Folder";
constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 100;
constexpr size_t kFileSize = 100'000;
constexpr size_t kTreeSize = kFolders * kFilesPerFolder * kFileSize;

sf::WalkContext PassContext() {
  sf::WalkContext context;
  context.credentials.user = "benchmark user";
  context.credentials.password = "benchmark password";
  context.secure_folder = kFolder;
  return context;
}

std::string FolderName(int folder) { return std::string(kFolder) + "\\d" + std::to_string(folder); }

// Writes the plain tree (varied bytes, each file its own) and pushes it to
// the device, so the measured pass does not pay for the setup's writes.
void WriteTree(const kst::bench::BigFilePrefix& prefix) {
  std::vector<unsigned char> content(kFileSize);
  for (int folder = 0; folder < kFolders; ++folder) {
    platform::CreateDirectory(FolderName(folder));
    for (int file = 0; file < kFilesPerFolder; ++file) {
      for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<unsigned char>(i * 131 + folder * 7 + file);
      const std::string host = prefix.Host(FolderName(folder) + "\\f" + std::to_string(file) + ".dat");
      std::FILE* out = std::fopen(host.c_str(), "wb");
      if (out == nullptr) continue;
      std::fwrite(content.data(), 1, content.size(), out);
      std::fclose(out);
    }
  }
  sync();
}

bool Run(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_EncryptionPass(benchmark::State& state) {
  kst::bench::BigFilePrefix prefix;
  const std::string tree = prefix.Host(kFolder);
  const std::string tar = prefix.Host("C:\\bench\\tree.tar");
  const std::string rc4 = prefix.Host("C:\\bench\\tree.tar.rc4");
  const std::string openssl = "openssl enc -rc4 -provider legacy -provider default -K " +
                              std::string(32, 'a') + " -in '" + tar + "' -out '" + rc4 + "'";
  double pass_seconds = 0;
  double openssl_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(tree);
    platform::CreateDirectory("C:\\Kestrel");
    platform::CreateDirectory(kFolder);
    WriteTree(prefix);
    if (!Run("tar -cf '" + tar + "' -C '" + tree + "' . && sync")) {
      state.SkipWithError("tar failed");
      break;
    }
    auto start = std::chrono::steady_clock::now();
    if (!Run(openssl)) {
      state.SkipWithError("openssl enc -rc4 failed");
      break;
    }
    openssl_seconds += Seconds(start);
    state.ResumeTiming();
    start = std::chrono::steady_clock::now();
    sf::WalkTree(kFolder, true, PassContext());
    pass_seconds += Seconds(start);
  }
  const std::string first = FolderName(0) + "\\f0.dat";
  if (platform::GetFileAttributes(first + ".vxf") == platform::kInvalidFileAttributes ||
      platform::GetFileAttributes(first) != platform::kInvalidFileAttributes)
    state.SkipWithError("the pass did not encrypt the tree");
  if (openssl_seconds > 0) state.counters["vs_openssl"] = pass_seconds / openssl_seconds;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTreeSize));
}

void BM_PassWithNothingPlain(benchmark::State& state) {
  kst::bench::BigFilePrefix prefix;
  platform::CreateDirectory("C:\\Kestrel");
  platform::CreateDirectory(kFolder);
  WriteTree(prefix);
  const sf::WalkContext context = PassContext();
  sf::WalkTree(kFolder, true, context);
  std::vector<std::string> plain;
  sf::WalkContext look = context;
  look.would_encrypt = &plain;
  sf::WalkTree(kFolder, true, look);
  if (!plain.empty()) state.SkipWithError("files were left plain");
  for (auto _ : state) sf::WalkTree(kFolder, true, context);
}

BENCHMARK(BM_EncryptionPass)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_PassWithNothingPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
