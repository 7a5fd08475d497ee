// "Encrypt As *.exe" on a 200 MB tree of mixed files (incompressible data,
// text, many small files in nested folders) beside zip -r -8 of the same
// tree, and the extraction by kgcab.exe beside unzip. Each of our runs times
// its counterpart right after it and reports "vs_zip" / "vs_unzip", ours over
// theirs on the wall clock (goal: at most 1.2 each).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/big_file_prefix.h"
#include "bench/suite_bin.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "securefolder/sfx_builder.h"
#include "securefolder/sfx_pack.h"
#include "securefolder/sfx_pieces.h"

namespace {
namespace fs = std::filesystem;
namespace sf = kst::securefolder;

// These Windows-style paths are mapped to host paths through the tree's prefix.
constexpr char kTree[] = "C:\\bench\\tree";
constexpr char kExe[] = "C:\\bench\\tree.exe";
constexpr char kStub[] = "C:\\bench\\kgcab.exe";
constexpr char kPassword[] = "bench password";

// Deterministic bytes that deflate can hardly shrink.
void Noise(std::ofstream& out, size_t size, uint64_t seed) {
  // One refill is 32,768 words, or 256 KiB. The 90 MiB file takes exactly 360 refills.
  std::vector<uint64_t> block(1 << 15);
  for (size_t done = 0; done < size;) {
    for (uint64_t& word : block) {
      // A xorshift step (13, 7, 17), so each seed gives its own repeatable stream.
      seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
      word = seed;
    }
    // The last write is trimmed, so exactly size bytes are written.
    const size_t n = std::min(size - done, block.size() * sizeof(uint64_t));
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    done += n;
  }
}

// Text that deflate shrinks about as it shrinks source code.
void Text(std::ofstream& out, size_t size, uint64_t seed) {
  static const char* const kWords[] = {"alpha ",   "bravo ", "charlie ", "delta ", "echo ",
                                       "foxtrot ", "golf ",  "hotel ",   "india ", "juliet\n"};
  for (size_t done = 0; done < size;) {
    // A 64-bit linear congruential step. The word is picked from the high bits (>> 33), because
    // the low bits of such a generator repeat quickly.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const char* word = kWords[(seed >> 33) % 10];
    out << word;
    // done can pass size by up to seven bytes, so a file may end a partial word past size.
    done += std::strlen(word);
  }
}

class Tree {
 public:
  // 90 MiB of noise, 60 MiB of text, 2,000 notes of 20 KiB (about 39 MiB) and 10 MiB of noise,
  // about 199 MiB in all.
  Tree() {
    const std::string root = prefix_.Host(kTree);
    fs::create_directories(root);
    {
      std::ofstream out(root + "/video.bin", std::ios::binary);
      Noise(out, 90u << 20, 1);
    }
    {
      std::ofstream out(root + "/database.dat", std::ios::binary);
      Text(out, 60u << 20, 2);
    }
    for (int folder = 0; folder < 20; ++folder) {
      // Folder and file names with spaces make every command below quote its paths.
      const std::string dir = root + "/docs/part " + std::to_string(folder) + "/sub";
      fs::create_directories(dir);
      for (int file = 0; file < 100; ++file) {
        std::ofstream out(dir + "/note " + std::to_string(file) + ".txt", std::ios::binary);
        // One note in four is noise and the rest are text.
        if (file % 4 == 0) {
          Noise(out, 20u << 10, folder * 1000 + file);
        } else {
          Text(out, 20u << 10, folder * 1000 + file);
        }
      }
    }
    {
      std::ofstream out(root + "/photos.raw", std::ios::binary);
      Noise(out, 10u << 20, 3);
    }
    fs::copy_file(kst::bench::SuiteBin() / "kgcab.exe", prefix_.Host(kStub),
                  fs::copy_options::overwrite_existing);
    // The password is written with a trailing newline for kgcab's --password-file.
    std::ofstream(prefix_.Host("C:\\bench\\password.txt")) << kPassword << "\n";
  }

  std::string Host(const std::string& path) const { return prefix_.Host(path); }

 private:
  // Declared as a member, so it is constructed before the constructor body uses Host.
  kst::bench::BigFilePrefix prefix_;
};

Tree& TheTree() {
  static Tree tree;
  return tree;
}

bool Build() {
  sf::SfxPackRequest request;
  request.sources = {kTree};
  request.destination = kExe;
  request.password = kPassword;
  // The header comes from the same password as the request.
  request.header_file = sf::WriteSfxHeaderFile(kPassword, "benchmark");
  request.stub = kStub;
  return sf::PackSfx(request, {}).code == sf::kSfxBuilt;
}

// The step is called before *ok is read, so it still runs after an earlier failure, and the
// failure sticks.
double Seconds(const std::function<bool()>& step, bool* ok) {
  const auto start = std::chrono::steady_clock::now();
  *ok = step() && *ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

void BM_BuildAgainstZip(benchmark::State& state) {
  Tree& tree = TheTree();
  // rm -f makes zip build a new archive each time instead of updating the last one.
  const std::string zip =
      "cd '" + tree.Host("C:\\bench") + "' && rm -f tree.zip && " + "zip -q -r -8 tree.zip tree";
  double ours = 0, theirs = 0;
  bool ok = true;
  for (auto _ : state) {
    ours += Seconds(Build, &ok);
    state.PauseTiming();
    // zip runs with the benchmark's timer paused, so the reported time is ours alone. Its own time
    // is kept in theirs.
    theirs += Seconds([&] { return Shell(zip); }, &ok);
    state.ResumeTiming();
  }
  if (!ok) state.SkipWithError("a build failed");
  // For example, 12 s ours over 10 s theirs gives 1.2.
  state.counters["vs_zip"] = ours / theirs;
  state.counters["exe_MB"] = static_cast<double>(fs::file_size(tree.Host(kExe))) / (1 << 20);
  state.counters["zip_MB"] =
      static_cast<double>(fs::file_size(tree.Host("C:\\bench\\tree.zip"))) / (1 << 20);
}
BENCHMARK(BM_BuildAgainstZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ExtractAgainstUnzip(benchmark::State& state) {
  Tree& tree = TheTree();
  // Builds the exe up front, so extraction works even when the build benchmark is filtered out.
  bool ok = Build();
  const std::string out = tree.Host("C:\\bench\\out");
  const std::string clear = "rm -rf '" + out + "'";
  // --to takes a Windows path, which kgcab resolves through --prefix.
  const std::string kgcab = "'" + tree.Host(kExe) + "' --prefix '" + kst::platform::PrefixDir() +
                            "' --password-file '" + tree.Host("C:\\bench\\password.txt") +
                            "' --to 'C:\\bench\\out' >/dev/null";
  const std::string unzip = "unzip -q '" + tree.Host("C:\\bench\\tree.zip") + "' -d '" + out + "'";
  // The zip is made here only if BM_BuildAgainstZip has not left one.
  if (!fs::exists(tree.Host("C:\\bench\\tree.zip"))) {
    ok = Shell("cd '" + tree.Host("C:\\bench") + "' && zip -q -r -8 tree.zip tree") && ok;
  }
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The output folder is cleared before each extraction, so both start from an empty target.
    ok = Shell(clear) && ok;
    state.ResumeTiming();
    ours += Seconds([&] { return Shell(kgcab); }, &ok);
    state.PauseTiming();
    ok = Shell(clear) && ok;
    theirs += Seconds([&] { return Shell(unzip); }, &ok);
    state.ResumeTiming();
  }
  if (!ok) state.SkipWithError("an extraction failed");
  state.counters["vs_unzip"] = ours / theirs;
}
BENCHMARK(BM_ExtractAgainstUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
