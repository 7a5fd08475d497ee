// EncryptFile and DecryptFile on a 200 MB file beside OpenSSL's own RC4 on
// this machine: in memory over 1,024-byte blocks (what `openssl speed -evp
// rc4` measures), and over the same file read and written the same way.
// The file operations also report "vs_rc4": our RC4 in memory, timed beside
// each run, over the run's time (the goal is at least 0.9). They run onto a
// target that exists (target:0, its release counted), onto a new one
// (target:1), and for encryption onto a new one without the device flush
// (target:2: the cipher and the I/O alone).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/big_file_prefix.h"
#include "platform/files.h"
#include "securefolder/rc4.h"
#include "securefolder/vxf_file.h"
#include "securefolder/vxf_header.h"

namespace {
namespace sf = kst::securefolder;
using kst::bench::kBigFileSize;

constexpr char kPlain[] = "C:\\bench\\plain.bin";
constexpr char kSealed[] = "C:\\bench\\plain.bin.vxf";
constexpr char kBack[] = "C:\\bench\\back.bin";
constexpr char kOpenSslOut[] = "C:\\bench\\openssl.bin";
constexpr size_t kBlock = 1024;
constexpr size_t kRun = 64 * kBlock;  // what the file operations read at a time

const sf::Rc4Key& Key() {
  static const sf::Rc4Key key = sf::DeriveFileKey("benchmark user", "benchmark password");
  return key;
}

// OpenSSL's RC4 keyed with the same 128 bytes.
class OpenSslRc4 {
 public:
  OpenSslRc4() {
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    cipher_ = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    ctx_ = EVP_CIPHER_CTX_new();
    ok_ = cipher_ != nullptr && EVP_EncryptInit_ex2(ctx_, cipher_, nullptr, nullptr, nullptr) &&
          EVP_CIPHER_CTX_set_key_length(ctx_, sf::kRc4KeySize) &&
          EVP_EncryptInit_ex2(ctx_, nullptr, Key().data(), nullptr, nullptr);
  }
  ~OpenSslRc4() {
    EVP_CIPHER_CTX_free(ctx_);
    EVP_CIPHER_free(cipher_);
  }
  bool ok() const { return ok_; }
  void Apply(unsigned char* data, size_t size) {
    int out = 0;
    EVP_EncryptUpdate(ctx_, data, &out, data, static_cast<int>(size));
  }

 private:
  EVP_CIPHER* cipher_ = nullptr;
  EVP_CIPHER_CTX* ctx_ = nullptr;
  bool ok_ = false;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Wall seconds of our RC4 over the file's size in memory, in 1,024-byte blocks.
double Rc4MemorySeconds() {
  sf::Rc4 rc4(Key());
  std::vector<unsigned char> block(kBlock, 0x5a);
  const auto start = std::chrono::steady_clock::now();
  for (size_t done = 0; done < kBigFileSize; done += kBlock) rc4.Apply(block.data(), kBlock);
  benchmark::DoNotOptimize(block.data());
  return Seconds(start);
}

// Runs `operation` once per iteration with our RC4 in memory timed right
// before it, outside the measured time, so "vs_rc4" (RC4 time over the
// operation's time) compares the two under the same load of the machine.
// `prepare` runs untimed before each run.
template <typename Prepare, typename Operation>
void SideBySide(benchmark::State& state, Prepare prepare, Operation operation) {
  double rc4_seconds = 0;
  double operation_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    // Earlier cases' and runs' writes still on their way to the device would
    // otherwise compete with both timings.
    kst::platform::FlushVolume(kPlain);
    rc4_seconds += Rc4MemorySeconds();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (!operation()) state.SkipWithError("the operation failed");
    operation_seconds += Seconds(start);
  }
  state.counters["vs_rc4"] = rc4_seconds / operation_seconds;
  kst::bench::CountBigFiles(state);
}

// What the file operations find under their target's name.
enum Target : int64_t {
  kReplaced = 0,  // the previous run's output: its release is part of the time
  kNew = 1,       // nothing, as when a file is first encrypted beside its plain copy
  kNewUnflushed = 2,  // nothing, and the device flush left to the caller (EncryptFile only)
};

void PrepareTarget(const benchmark::State& state, const char* target) {
  if (state.range(0) != kReplaced) kst::platform::DeleteFile(target);
}

void BM_EncryptFile(benchmark::State& state) {
  const sf::VxfHeader header = sf::BuildHeader("benchmark user", "benchmark password");
  const bool flushed = state.range(0) != kNewUnflushed;
  SideBySide(
      state, [&] { PrepareTarget(state, kSealed); },
      [&] { return sf::EncryptFile(kPlain, kSealed, Key(), header, flushed) == sf::kVxfOk; });
}

void BM_DecryptFile(benchmark::State& state) {
  const sf::VxfHeader header = sf::BuildHeader("benchmark user", "benchmark password");
  if (sf::EncryptFile(kPlain, kSealed, Key(), header) != sf::kVxfOk) {
    state.SkipWithError("EncryptFile failed");
    return;
  }
  SideBySide(
      state, [&] { PrepareTarget(state, kBack); },
      [&] { return sf::DecryptFile(kSealed, kBack, Key(), header, true) == sf::kVxfOk; });
}

void BM_OpenSslRc4File(benchmark::State& state) {
  OpenSslRc4 rc4;
  if (!rc4.ok()) state.SkipWithError("no RC4 in this OpenSSL");
  for (auto _ : state) {
    std::FILE* in = kst::platform::OpenStream(kPlain, "rb");
    std::FILE* out = kst::platform::OpenStream(kOpenSslOut, "wb");
    std::setvbuf(in, nullptr, _IOFBF, kRun);
    std::setvbuf(out, nullptr, _IOFBF, kRun);
    std::vector<unsigned char> run(kRun);
    for (size_t got; (got = std::fread(run.data(), 1, kRun, in)) > 0;) {
      rc4.Apply(run.data(), got);
      std::fwrite(run.data(), 1, got, out);
    }
    std::fclose(in);
    std::fclose(out);
  }
  kst::bench::CountBigFiles(state);
}

void BM_OpenSslRc4Memory(benchmark::State& state) {
  OpenSslRc4 rc4;
  if (!rc4.ok()) state.SkipWithError("no RC4 in this OpenSSL");
  std::vector<unsigned char> block(kBlock, 0x5a);
  for (auto _ : state) {
    for (size_t done = 0; done < kBigFileSize; done += kBlock) rc4.Apply(block.data(), kBlock);
    benchmark::DoNotOptimize(block.data());
  }
  kst::bench::CountBigFiles(state);
}

void BM_Rc4Memory(benchmark::State& state) {
  sf::Rc4 rc4(Key());
  std::vector<unsigned char> block(kBlock, 0x5a);
  for (auto _ : state) {
    for (size_t done = 0; done < kBigFileSize; done += kBlock) rc4.Apply(block.data(), kBlock);
    benchmark::DoNotOptimize(block.data());
  }
  kst::bench::CountBigFiles(state);
}

BENCHMARK(BM_OpenSslRc4Memory)->Apply(kst::bench::BigFileCase);
BENCHMARK(BM_Rc4Memory)->Apply(kst::bench::BigFileCase);
BENCHMARK(BM_OpenSslRc4File)->Apply(kst::bench::BigFileCase);
BENCHMARK(BM_EncryptFile)
    ->ArgName("target")
    ->Arg(kReplaced)
    ->Arg(kNew)
    ->Arg(kNewUnflushed)
    ->Apply(kst::bench::BigFileCase);
BENCHMARK(BM_DecryptFile)->ArgName("target")->Arg(kReplaced)->Arg(kNew)->Apply(kst::bench::BigFileCase);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kst::bench::BigFilePrefix prefix;
  prefix.WriteBigFile(kPlain);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
