// Speed of Windows path translation, wildcard matching and folder search.
// Builds its own machine prefix under $TMPDIR and removes it at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/win_path.h"

namespace {
namespace fs = std::filesystem;
using namespace kst::platform;

// One prefix for the whole run, with a deep path and a crowded folder.
struct BenchPrefix {
  BenchPrefix() {
    const char* tmp = std::getenv("TMPDIR");
    // Falls back to /tmp when TMPDIR is unset or empty; mkdtemp fills in the X's in place and
    // creates the folder.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kst-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    root = pattern;
    CreateMachineOptions options;
    options.prefix = root + "/prefix";
    if (!CreateMachine(options)) std::abort();
    // The prefix's C: drive lives in its drive_c folder on the host, so the test files are made
    // there directly.
    std::string c = options.prefix + "/drive_c";
    fs::create_directories(c + "/Program Files/Kestrel/Secure Folder/Documents/2024");
    std::ofstream(c + "/Program Files/Kestrel/Secure Folder/Documents/2024/Report.txt") << "x";
    fs::create_directories(c + "/crowded");
    for (int i = 0; i < 500; ++i) {
      // Even numbers get .dat and odd ones .txt: 500 entries, 250 of each, with 499 the last .txt.
      std::ofstream(c + "/crowded/Entry Number " + std::to_string(i) + (i % 2 ? ".txt" : ".dat"));
    }
  }
  ~BenchPrefix() {
    UsePrefix("");
    std::error_code ec;
    // The error code keeps a failed removal from throwing out of the destructor at exit.
    fs::remove_all(root, ec);
  }
  std::string root;
};

BenchPrefix& Prefix() {
  static BenchPrefix prefix;
  return prefix;
}

void BM_ParseWinPath(benchmark::State& state) {
  // Reused across iterations; each call parses into it again.
  WinPath parsed;
  for (auto _ : state) {
    // The path mixes a lower-case drive, forward slashes and a ".." step back into the same
    // folder, so each of those cases is part of the timed parse.
    ParseWinPath("c:/Program Files/Kestrel/../Kestrel/Secure Folder/Documents/2024/Report.txt",
                 "C:\\", false, &parsed);
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK(BM_ParseWinPath);

// Shared body of the ToHostPath benchmarks; the prefix is made first so that translation has
// folders to look in.
void Translate(benchmark::State& state, const char* path) {
  Prefix();
  for (auto _ : state) benchmark::DoNotOptimize(ToHostPath(path));
}
void BM_ToHostPathExactCase(benchmark::State& state) {
  Translate(state, "C:\\Program Files\\Kestrel\\Secure Folder\\Documents\\2024\\Report.txt");
}
void BM_ToHostPathOtherCase(benchmark::State& state) {
  // Names the same file as the exact-case benchmark, with every component in a different case from
  // the one on disk.
  Translate(state, "C:\\PROGRAM FILES\\kestrel\\SECURE FOLDER\\documents\\2024\\REPORT.TXT");
}
void BM_ToHostPathCrowdedFolderOtherCase(benchmark::State& state) {
  // The name sits in the 500-entry folder and differs in case from the file on disk.
  Translate(state, "C:\\CROWDED\\entry number 499.TXT");
}
void BM_ToHostPathShortAlias(benchmark::State& state) {
  Translate(state, "C:\\CROWDED\\ENTRYN~9.TXT");
}
void BM_ToHostPathNewFile(benchmark::State& state) {
  // No such file exists, so the last component has nothing on disk to match.
  Translate(state, "C:\\Program Files\\Kestrel\\new file.tmp");
}
BENCHMARK(BM_ToHostPathExactCase);
BENCHMARK(BM_ToHostPathOtherCase);
BENCHMARK(BM_ToHostPathCrowdedFolderOtherCase);
BENCHMARK(BM_ToHostPathShortAlias);
BENCHMARK(BM_ToHostPathNewFile);

void BM_MatchesWildcard(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(MatchesWildcard("*.txt", "Entry Number 499.txt"));
    // The second pattern has ? and * in several places and starts in lower case, while the name is
    // capitalised.
    benchmark::DoNotOptimize(MatchesWildcard("ent?y*4??.*", "Entry Number 499.txt"));
  }
}
BENCHMARK(BM_MatchesWildcard);

void BM_FindCrowdedFolder(benchmark::State& state) {
  Prefix();
  for (auto _ : state) {
    FileFinder finder;
    FindData data;
    size_t count = 0;
    // Counts every entry that First and Next return; the folder holds 250 .txt files.
    for (bool ok = finder.First("C:\\crowded\\*.txt", &data); ok; ok = finder.Next(&data)) ++count;
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_FindCrowdedFolder);

// Walks /proc when none of our opens holds the file: the cost grows with the
// processes and descriptors of the host.
void BM_IsFileInUse(benchmark::State& state) {
  Prefix();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        IsFileInUse("C:\\Program Files\\Kestrel\\Secure Folder\\Documents\\2024\\Report.txt"));
  }
}
BENCHMARK(BM_IsFileInUse);

}  // namespace

// Unlike BENCHMARK_MAIN, leftover command-line arguments are not reported and do not fail the run.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
