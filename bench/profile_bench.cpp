// Profile reads and writes on an ini the size of the product's own (about
// a hundred keys in a few sections, struct and string values mixed).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/ini_document.h"
#include "platform/machine.h"
#include "platform/profile.h"

namespace kst::platform {
namespace {

// The Windows path of the ini; every read and write goes through the profile calls and so through
// the prefix.
constexpr char kIni[] = "C:\\Program Files\\Kestrel\\kst_sys.ini";

// 48 bytes of counts and 16 of name: 64 bytes written and read as one raw block.
struct Record {
  uint32_t counts[12];
  char name[16];
};

// A throw-away machine holding the ini, removed at exit.
class BenchMachine {
 public:
  BenchMachine() {
    // Always under /tmp; mkdtemp fills in the X's and makes the folder, and the run aborts if it
    // cannot.
    char dir[] = "/tmp/kst-bench-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    root_ = dir;
    CreateMachineOptions options;
    options.prefix = root_ + "/prefix";
    if (!CreateMachine(options)) std::abort();
    // The Kestrel folder must exist on the host before the profile writes below can create the ini
    // in it.
    std::filesystem::create_directories(*ToHostPath("C:\\Program Files") + "/Kestrel");
    // counts starts as 1, 2, 3 with the rest zero.
    Record record = {{1, 2, 3}, "abacus"};
    for (int s = 0; s < 5; ++s) {
      const std::string section = "Section" + std::to_string(s);
      for (int k = 0; k < 20; ++k) {
        const std::string key = "Key" + std::to_string(k);
        // Odd keys get a struct whose first count is the key number, and even keys get a string: 5
        // sections of 20 keys, 100 keys in all, so Key11 is a struct and Key18 a string.
        if (k % 2) {
          record.counts[0] = static_cast<uint32_t>(k);
          WriteProfileStruct(kIni, section, key, &record, sizeof record);
        } else {
          WriteProfileString(kIni, section, key, "C:\\Program Files\\Kestrel\\value" + key);
        }
      }
    }
  }
  ~BenchMachine() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

 private:
  std::string root_;
};

BenchMachine& SharedMachine() {
  // Built on first use so that all benchmarks share one ini, and removed at exit.
  static BenchMachine machine;
  return machine;
}

void BM_ProfileStructRead(benchmark::State& state) {
  SharedMachine();
  Record record;
  for (auto _ : state) {
    bool ok = GetProfileStruct(kIni, "Section2", "Key11", &record, sizeof record);
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("read failed");
  }
}
BENCHMARK(BM_ProfileStructRead);

void BM_ProfileStructWrite(benchmark::State& state) {
  SharedMachine();
  Record record = {{7}, "written"};
  for (auto _ : state) {
    // Changing a count each time makes every write carry new bytes.
    ++record.counts[1];
    if (!WriteProfileStruct(kIni, "Section2", "Key11", &record, sizeof record)) {
      state.SkipWithError("write failed");
    }
  }
}
// Wall time is reported, so time the process spends waiting on file I/O is counted.
BENCHMARK(BM_ProfileStructWrite)->UseRealTime();

void BM_ProfileStringRead(benchmark::State& state) {
  SharedMachine();
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetProfileString(kIni, "Section4", "Key18", ""));
  }
}
BENCHMARK(BM_ProfileStringRead);

void BM_IniDocumentParseAndFind(benchmark::State& state) {
  SharedMachine();
  std::string text;
  {
    std::FILE* f = std::fopen(ToHostPath(kIni)->c_str(), "rb");
    char buf[4096];
    // The file is read in 4 KB chunks before timing starts; if it cannot be opened, text stays
    // empty.
    for (size_t n; f && (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    if (f) std::fclose(f);
  }
  for (auto _ : state) {
    IniDocument doc = IniDocument::Parse(text);
    // Key19 is in the last section, among the last keys written, and holds a struct value.
    benchmark::DoNotOptimize(doc.GetValue("Section4", "Key19"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_IniDocumentParseAndFind);

}  // namespace
}  // namespace kst::platform

BENCHMARK_MAIN();
