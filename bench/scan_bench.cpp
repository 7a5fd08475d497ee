// Loading the databases and testing files, in a machine prefix of its own.
//   bench_scan                      all benchmarks
//   BM_ScanOneFile/10 vs /1000000   lookup cost against the list size
//   BM_FindSignature/10 vs /1000000 the same without the file's digest
//   BM_ScanFolder vs BM_Md5sumFolder
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_prefix.h"
#include "bench/threat_entry.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "qsscan/definitions.h"
#include "qsscan/definitions_container.h"
#include "qsscan/scan_engine.h"
#include "qsscan/signature.h"
#include "scan/threat_database.h"
#include "tools/kst-dbtool/definitions_format.h"
#include "tools/kst-dbtool/threat_format.h"

namespace {

namespace fs = std::filesystem;
using namespace kst;

// The folder benchmarks write this many files, with sizes cycling through eleven powers of two
// from 1 KiB up. One full cycle of eleven files comes to 2,047 KiB.
constexpr int kFolderFiles = 400;

// Creates the parent folders first, so that the ofstream can open a path in a folder that does not
// exist yet. The file is truncated and written in binary.
void Write(const std::string& host, const std::string& bytes) {
  fs::create_directories(fs::path(host).parent_path());
  std::ofstream(host, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One prefix for the whole run, removed at exit.
bench::BenchPrefix& Prefix() {
  // As a function-local static, the prefix is built on the first call from any benchmark and
  // shared by all of them after that.
  static bench::BenchPrefix prefix;
  return prefix;
}

// Every third record (i % 3 == 0) gets entry_type 1 and every tenth carries one sample. For
// 100,000 records that gives 33,334 of type 1 and 10,000 with a sample.
std::string ThreatImage(int records) {
  std::vector<dbtool::ThreatEntry> entries;
  for (int i = 0; i < records; ++i) {
    dbtool::ThreatEntry e = bench::NamedThreat(i);
    e.record.entry_type = i % 3 == 0 ? 1 : 0;
    if (i % 10 == 0) e.samples = {"MZ sample of threat " + std::to_string(i)};
    entries.push_back(std::move(e));
  }
  std::string image, error;
  // On failure the error goes to stderr and whatever the image holds is still returned and
  // written.
  if (!dbtool::BuildThreatImage(entries, &image, &error))
    std::fprintf(stderr, "%s\n", error.c_str());
  return image;
}

// Definitions with `count` loaded pairs; pair i lists the content "file i".
std::string DefinitionsImage(int count) {
  std::vector<dbtool::DefinitionPair> pairs;
  pairs.reserve(count);
  for (int i = 0; i < count; ++i) {
    // Pair i matches a file whose whole content is "file i" and names it "Virus.i". With count 10,
    // the last pair is for "file 9".
    pairs.push_back({qsscan::SignatureText(qsscan::ContentSignature("file " + std::to_string(i))),
                     "Virus." + std::to_string(i)});
  }
  std::string image, error;
  dbtool::BuildDefinitionsImage(pairs, qsscan::kDroppedPairs, dbtool::kDefaultScrambleKey, &image,
                                &error);
  return image;
}

// An installation folder with `count` definitions; made once per count.
std::string InstallFolder(int count) {
  // The cache is keyed by count, so each size of database is built and written only once.
  // BM_LoadDefinitions, BM_ScanOneFile, BM_FindSignature and BM_ScanFolder all share it.
  static std::map<int, std::string> made;
  auto it = made.find(count);
  if (it != made.end()) return it->second;
  // For count 10 the folder is "C:\bench10". Prefix().Host maps it, and the file under kgdownload,
  // to a host path.
  const std::string folder = "C:\\bench" + std::to_string(count);
  Write(Prefix().Host(folder) + "/kgdownload/qshn2.dat", DefinitionsImage(count));
  return made[count] = folder;
}

void BM_LoadThreatDatabase(benchmark::State& state) {
  const std::string host = Prefix().Host("C:\\threat") + "/kgseed.dat";
  // The image is written once, before the timed loop, so only LoadFrom is measured.
  Write(host, ThreatImage(static_cast<int>(state.range(0))));
  scan::ThreatDatabase db;
  for (auto _ : state) {
    db.LoadFrom("C:\\threat\\kgseed.dat");
    benchmark::DoNotOptimize(db.threat_names().size());
  }
  // Taken from the last load: names and tracking cookies together.
  state.counters["records"] =
      static_cast<double>(db.threat_names().size() + db.tracking_cookies().size());
}
BENCHMARK(BM_LoadThreatDatabase)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_LoadDefinitions(benchmark::State& state) {
  const std::string folder = InstallFolder(static_cast<int>(state.range(0)));
  // Holds the size from the last iteration, so the counter can be set after the loop.
  size_t loaded = 0;
  for (auto _ : state) {
    auto definitions = qsscan::LoadDefinitions(folder + "\\kgdownload\\qshn2.dat");
    loaded = definitions->size();
    benchmark::DoNotOptimize(definitions);
  }
  state.counters["definitions"] = static_cast<double>(loaded);
}
BENCHMARK(BM_LoadDefinitions)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A small file that is listed last, so a walk of the list would pay in full.
void BM_ScanOneFile(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  qsscan::EngineOptions options;
  options.program_folder = InstallFolder(count);
  qsscan::ScanEngine engine(options);
  engine.EnsureLoaded();
  const std::string path = "C:\\small\\listed.bin";
  // The content matches the last pair of the definitions (for /1000000, "file 999999").
  Write(Prefix().Host("C:\\small") + "/listed.bin", "file " + std::to_string(count - 1));
  // The buffer has 128 bytes and the engine is given 127, which leaves room for a terminator.
  char name[128];
  int hits = 0;
  for (auto _ : state) hits += engine.ScanOneFile(path.c_str(), name, 127);
  // Every iteration must hit, or the timing would measure a miss rather than a lookup.
  if (hits != state.iterations()) state.SkipWithError("the listed file was not found");
}
BENCHMARK(BM_ScanOneFile)->Arg(10)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// The list search alone, without the file: what the index saves.
void BM_FindSignature(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto definitions = qsscan::LoadDefinitions(InstallFolder(count) + "\\kgdownload\\qshn2.dat");
  // The signature is computed outside the loop, so only Find is timed.
  const qsscan::Signature last = qsscan::ContentSignature("file " + std::to_string(count - 1));
  for (auto _ : state) benchmark::DoNotOptimize(definitions->Find(last));
}
BENCHMARK(BM_FindSignature)->Arg(10)->Arg(1'000'000);

// A folder of files from 1 KiB to 1 MiB, about 100 MiB in all.
std::vector<std::string> FolderFiles(std::vector<std::string>* host_paths) {
  std::vector<std::string> windows;
  std::string content;
  for (int i = 0; i < kFolderFiles; ++i) {
    // i = 0 gives 1024 bytes, i = 10 gives 1 MiB, and i = 11 starts again at 1024.
    const size_t size = size_t{1024} << (i % 11);
    content.resize(size);
    // The pattern depends on i, so files of the same size still differ.
    for (size_t k = 0; k < size; ++k) content[k] = static_cast<char>((k * 131 + i) & 0xFF);
    const std::string name = "f" + std::to_string(i) + ".bin";
    const std::string host = Prefix().Host("C:\\folder") + "/" + name;
    Write(host, content);
    // Each file is recorded twice: as a Windows path for the engine, and as a host path for
    // md5sum.
    windows.push_back("C:\\folder\\" + name);
    host_paths->push_back(host);
  }
  return windows;
}

// Index k in both lists names the same file.
struct Folder {
  std::vector<std::string> windows;
  std::vector<std::string> host;
};
Folder& TheFolder() {
  // The lambda runs once, on the first call, so BM_ScanFolder and BM_Md5sumFolder time the same
  // files without writing them again.
  static Folder folder = [] {
    Folder f;
    f.windows = FolderFiles(&f.host);
    return f;
  }();
  return folder;
}

void BM_ScanFolder(benchmark::State& state) {
  qsscan::EngineOptions options;
  options.program_folder = InstallFolder(static_cast<int>(state.range(0)));
  qsscan::ScanEngine engine(options);
  engine.EnsureLoaded();
  const Folder& folder = TheFolder();
  char name[128];
  for (auto _ : state) {
    for (const std::string& path : folder.windows)
      benchmark::DoNotOptimize(engine.ScanOneFile(path.c_str(), name, 127));
  }
}
// Real time is used because the scan's cost is mostly file reads, which CPU time would not show.
BENCHMARK(BM_ScanFolder)->Arg(10)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// md5sum over the same files, in one process as a user would run it.
void BM_Md5sumFolder(benchmark::State& state) {
  const Folder& folder = TheFolder();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("md5sum"));
  // These pointers stay valid because they point into strings of the static folder. execvp needs
  // the nullptr that follows as its terminator.
  for (const std::string& p : folder.host) argv.push_back(const_cast<char*>(p.c_str()));
  argv.push_back(nullptr);
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      // Hashes are discarded, so the output is not part of the cost.
      freopen("/dev/null", "w", stdout);
      execvp("md5sum", argv.data());
      // _exit rather than exit: the forked child must not run the static prefix's destructor. Its
      // exit code 127 shows up below as a failure.
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A signal, a failed exec (127) or md5sum's own error marks the run as failed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("md5sum failed");
  }
}
BENCHMARK(BM_Md5sumFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
