// The Full System Scan over a prefix drive of 20,000 files (1 GB in all)
// against `find -type f -print0 | xargs -0 md5sum` over the same drive, in
// the same run. Goal: the scan takes at most 1.3 times as long.
//   BM_FullSystemScan/0   the sample threat database
//   BM_FullSystemScan/1   100,000 threat names, 1% of the files named like one
//                         with samples, so each of those pays a sample test
//   BM_SampleTest         one sample test of that database
//   BM_FindXargsMd5sum    the reference
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/big_file_prefix.h"
#include "bench/threat_entry.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "qsscan/scan_engine.h"
#include "scan/sample_test.h"
#include "scan/system_scan.h"
#include "tools/kst-dbtool/definitions_format.h"
#include "tools/kst-dbtool/threat_format.h"
#include "ui/plain_event_loop.h"
#include "ui/view.h"

namespace {

namespace fs = std::filesystem;
using namespace kst;

constexpr int kFiles = 20'000;
constexpr int kFilesPerFolder = 100;
constexpr int kManyThreatNames = 100'000;
constexpr char kInstall[] = "C:\\Program Files\\Kestrel";

// Answers every dialog with Cancel and shows no window.
class SilentView final : public ui::View {
 public:
  ui::DialogResult ShowDialog(ui::WindowHandle, const ui::DialogRequest& request) override {
    ui::DialogResult result;
    result.button = request.cancel_button;
    return result;
  }
  void OpenWindow(ui::WindowHandle, const ui::DialogRequest&) override {}
  void SetItemText(ui::WindowHandle, int, std::string_view) override {}
  void ShowWindow(ui::WindowHandle, bool) override {}
  void CloseWindow(ui::WindowHandle) override {}
};

void WriteHost(const std::string& host, const std::string& bytes) {
  fs::create_directories(fs::path(host).parent_path());
  std::ofstream(host, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadSource(const char* name) {
  std::ifstream in(std::string(KESTREL_SOURCE_DIR) + "/data/db/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ThreatImage(bool many) {
  std::vector<dbtool::ThreatEntry> entries;
  std::string error;
  dbtool::ParseThreatSource(ReadSource("threats.txt"), &entries, &error);
  for (int i = 0; many && i < kManyThreatNames; ++i) {
    dbtool::ThreatEntry e = bench::NamedThreat(i);
    e.samples = {"MZ sample one of threat " + std::to_string(i),
                 "MZ sample two of threat " + std::to_string(i)};
    entries.push_back(std::move(e));
  }
  std::string image;
  if (!dbtool::BuildThreatImage(entries, &image, &error))
    std::fprintf(stderr, "%s\n", error.c_str());
  return image;
}

// The prefix with the suite's databases and the drive full of files; one per run.
class Drive {
 public:
  // The drive's own folder, so that `find` walks it rather than a link to it.
  Drive() : drive_(fs::canonical(prefix_.Host("C:\\")).string()) {
    platform::CreateDirectory("C:\\Program Files");
    platform::CreateDirectory(kInstall);
    core::WriteRegString(platform::RegRoot::kLocalMachine, core::kSettingsKey, core::setting::kDir,
                         kInstall);
    core::OverrideExecutablePath(std::string(kInstall) + "\\KstApp.exe");
    std::vector<dbtool::DefinitionPair> pairs;
    std::string error;
    dbtool::ParseDefinitionsSource(ReadSource("definitions.txt"), &pairs, &error);
    std::string definitions;
    dbtool::BuildDefinitionsImage(pairs, qsscan::kDroppedPairs, dbtool::kDefaultScrambleKey,
                                  &definitions, &error);
    WriteHost(Host("kgdownload/qshn2.dat"), definitions);
    sample_database_ = ThreatImage(false);
    large_database_ = ThreatImage(true);
    // Sizes from 1 KiB to about 104 KiB, 1 GiB in all.
    std::string content;
    for (int i = 0; i < kFiles; ++i) {
      const size_t size = 1024 + (static_cast<size_t>(i) * 104'729) % 105'326;
      content.resize(size);
      for (size_t k = 0; k < size; k += 8) content[k] = static_cast<char>(i + k);
      bytes_ += size;
      // Every hundredth file is named like a threat of the large database.
      const std::string name = i % 100 == 0 ? "threat" + std::to_string(i) + ".exe"
                                            : "file" + std::to_string(i) + ".bin";
      WriteHost(drive_ + "/data/d" + std::to_string(i / kFilesPerFolder) + "/" + name, content);
    }
    // Written back before any timing, so neither side pays for the writes.
    sync();
  }
  std::string Host(const std::string& below_install) const {
    return drive_ + "/Program Files/Kestrel/" + below_install;
  }
  void UseThreatDatabase(bool large) const {
    WriteHost(Host("kgdownload/kgseed.dat"), large ? large_database_ : sample_database_);
  }
  const std::string& drive() const { return drive_; }
  uint64_t bytes() const { return bytes_; }

 private:
  bench::BigFilePrefix prefix_;
  std::string drive_;
  std::string sample_database_;
  std::string large_database_;
  uint64_t bytes_ = 0;
};

// CPU seconds (user and system) of this process or of its ended children:
// a busy machine stretches wall time, not this.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Drive& TheDrive() {
  static Drive drive;
  return drive;
}

void BM_FullSystemScan(benchmark::State& state) {
  const Drive& drive = TheDrive();
  drive.UseThreatDatabase(state.range(0) == 1);
  SilentView view;
  ui::SetView(&view);
  ui::PlainEventLoop loop;
  ui::SetEventLoop(&loop);
  qsscan::EngineOptions options;
  options.program_folder = kInstall;
  qsscan::ScanEngine engine(options);
  engine.EnsureLoaded();
  std::atomic<int> busy{0};
  scan::SystemScan system_scan(busy);
  system_scan.set_virus_test([&engine](const std::string& path, std::string* name) {
    char buffer[128] = {};
    if (engine.ScanOneFile(path.c_str(), buffer, 127) == 0) return false;
    *name = buffer;
    return true;
  });
  system_scan.database().Load();
  size_t hits = 0;
  const double cpu = CpuSeconds(RUSAGE_SELF);
  for (auto _ : state) {
    system_scan.FullScan(0, /*append=*/false);
    hits = system_scan.results().size();
  }
  state.counters["cpu_s"] =
      (CpuSeconds(RUSAGE_SELF) - cpu) / static_cast<double>(state.iterations());
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["MiB"] = static_cast<double>(drive.bytes()) / (1 << 20);
  ui::SetEventLoop(nullptr);
  ui::SetView(nullptr);
}
BENCHMARK(BM_FullSystemScan)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// One sample test: the entry's two samples read from the database file,
// deciphered and compared with a file's first bytes (which differ).
void BM_SampleTest(benchmark::State& state) {
  const Drive& drive = TheDrive();
  drive.UseThreatDatabase(true);
  scan::ThreatDatabase database;
  database.Load();
  const auto entries =
      database.ThreatNamesFor("threat100.exe", scan::ThreatDatabase::NameRule::kFileName);
  const auto file = scan::OpenThreatDatabaseFile();
  if (entries.empty() || !file) {
    state.SkipWithError("no database");
    return;
  }
  const std::string object = "C:\\data\\d1\\threat100.exe";
  for (auto _ : state) benchmark::DoNotOptimize(scan::SampleTest(file.get(), object, *entries[0]));
}
BENCHMARK(BM_SampleTest)->Unit(benchmark::kMicrosecond);

void BM_FindXargsMd5sum(benchmark::State& state) {
  const std::string command =
      "find '" + TheDrive().drive() + "' -type f -print0 | xargs -0 md5sum > /dev/null";
  const double cpu = CpuSeconds(RUSAGE_CHILDREN);
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("md5sum failed");
  }
  state.counters["cpu_s"] =
      (CpuSeconds(RUSAGE_CHILDREN) - cpu) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FindXargsMd5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
