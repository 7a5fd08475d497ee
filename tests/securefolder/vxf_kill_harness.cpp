// Kills real processes at random moments of .vxf encryption and decryption
// and checks what each kill leaves: under every final name the old state or
// the complete new one, never part of a file; anything else is a temporary
// that the cleanup wipes.
//
//   vxf_kill_harness [--size-mb N] [--kills N] [--seed N]
//
// Exit 0 when every kill left a sound state, 1 otherwise, 2 on bad usage.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "clean/file_primitives.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "securefolder/encrypt_in_place.h"
#include "securefolder/vxf_file.h"
#include "securefolder/vxf_header.h"
#include "tests/support/temp_prefix.h"

namespace {
namespace fs = std::filesystem;
namespace sf = kst::securefolder;

constexpr char kUser[] = "harness user";
constexpr char kPassword[] = "harness password";

// One operation the harness interrupts, each in a folder of its own.
enum class Scenario { kEncrypt, kEncryptInPlace, kDecrypt };
constexpr Scenario kScenarios[] = {Scenario::kEncrypt, Scenario::kEncryptInPlace,
                                   Scenario::kDecrypt};

const char* NameOf(Scenario s) {
  switch (s) {
    case Scenario::kEncrypt:
      return "encrypt";
    case Scenario::kEncryptInPlace:
      return "encrypt-in-place";
    case Scenario::kDecrypt:
      return "decrypt";
  }
  return "";
}

std::string Folder(Scenario s) { return std::string("C:\\kill\\") + NameOf(s); }

// What the child process does; its exit code tells whether the call worked.
// A byte on `ready` tells the parent that the operation starts now.
int RunChild(const std::string& scenario, int ready) {
  for (Scenario s : kScenarios) {
    if (scenario != NameOf(s)) continue;
    const std::string folder = Folder(s);
    const sf::Rc4Key key = sf::DeriveFileKey(kUser, kPassword);
    const sf::VxfHeader header = sf::BuildHeader(kUser, kPassword);
    if (write(ready, "!", 1) != 1) return 2;
    close(ready);
    switch (s) {
      case Scenario::kEncrypt:
        return sf::EncryptFile(folder + "\\plain.bin", folder + "\\plain.bin.vxf", key,
                               header) == sf::kVxfOk
                   ? 0
                   : 1;
      case Scenario::kEncryptInPlace:
        return sf::EncryptInPlace(folder + "\\plain.bin", kUser, kPassword) ? 0 : 1;
      case Scenario::kDecrypt:
        return sf::DecryptFile(folder + "\\sealed.vxf", folder + "\\plain.bin", key, header,
                               true) == sf::kVxfOk
                   ? 0
                   : 1;
    }
  }
  return 2;
}

std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::mt19937 gen(seed);
  for (char& c : bytes) c = static_cast<char>(gen());
  return bytes;
}

// The sealed form of `plain`, with the creation time as BuildHeader gives it
// now; comparisons skip that field.
std::string Sealed(const std::string& plain) {
  const sf::VxfHeader header = sf::BuildHeader(kUser, kPassword);
  std::string sealed(reinterpret_cast<const char*>(&header), sizeof(header));
  std::string body = plain;
  sf::Rc4(sf::DeriveFileKey(kUser, kPassword)).Apply(body.data(), body.size());
  return sealed + body;
}

bool SameSealed(const std::string& a, const std::string& b) {
  constexpr size_t kCreated = offsetof(sf::VxfHeader, created);
  if (a.size() != b.size() || a.size() < sf::kVxfHeaderSize) return a == b;
  return a.compare(0, kCreated, b, 0, kCreated) == 0 &&
         a.compare(kCreated + 4, std::string::npos, b, kCreated + 4, std::string::npos) == 0;
}

class Harness {
 public:
  Harness(size_t size, unsigned seed)
      : plain_(Pattern(size, seed)),
        old_plain_(Pattern(size / 3 + 1, seed + 1)),
        sealed_(Sealed(plain_)),
        old_sealed_(Sealed(old_plain_)),
        gen_(seed) {}

  // Runs the scenario to its end once and returns how long that took.
  double TimeFullRun(Scenario s) {
    Prepare(s, 0);
    const pid_t pid = Spawn(s);
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      Fail(s, "an uninterrupted run failed");
    } else {
      Check(s, true);
    }
    return seconds;
  }

  // One kill at a random moment within `span` seconds of the start.
  void KillOnce(Scenario s, double span, int round) {
    Prepare(s, round);
    std::uniform_real_distribution<double> when(0.0, span);
    const double delay = when(gen_);
    const pid_t pid = Spawn(s);
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(delay);
    ts.tv_nsec = static_cast<long>((delay - static_cast<double>(ts.tv_sec)) * 1e9);
    nanosleep(&ts, nullptr);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    const bool finished = WIFEXITED(status);
    if (finished && WEXITSTATUS(status) != 0) Fail(s, "the operation failed without a kill");
    if (!finished) ++interrupted_;
    ++kills_;
    Check(s, finished);
  }

  int kills() const { return kills_; }
  int interrupted() const { return interrupted_; }
  int unsound() const { return unsound_; }
  int temporaries() const { return temporaries_; }

 private:
  std::string Host(const std::string& windows_path) const {
    return kst::platform::ToHostPath(windows_path).value_or("");
  }
  void Put(const std::string& windows_path, const std::string& bytes) const {
    std::FILE* f = std::fopen(Host(windows_path).c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  static std::string Get(const std::string& host) { return kst::testing::ReadHostFile(host); }

  // The state before the operation: odd rounds find an older target.
  void Prepare(Scenario s, int round) {
    const std::string folder = Folder(s);
    fs::remove_all(Host(folder));
    fs::create_directories(Host(folder));
    const bool older = round % 2 == 1;
    switch (s) {
      case Scenario::kEncrypt:
      case Scenario::kEncryptInPlace:
        Put(folder + "\\plain.bin", plain_);
        if (older) Put(folder + "\\plain.bin.vxf", old_sealed_);
        break;
      case Scenario::kDecrypt:
        Put(folder + "\\sealed.vxf", sealed_);
        if (older) Put(folder + "\\plain.bin", old_plain_);
        break;
    }
    older_ = older;
  }

  // Starts the child and returns once it begins the operation.
  pid_t Spawn(Scenario s) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      const char* self = "/proc/self/exe";
      execl(self, self, "--child", NameOf(s), fd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    char byte;
    while (read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    return pid;
  }

  void Fail(Scenario s, const std::string& what) {
    ++unsound_;
    std::fprintf(stderr, "%s: %s\n", NameOf(s), what.c_str());
  }

  // Every final name holds its old state or its complete new one; the rest
  // are temporaries, which the cleanup removes.
  void Check(Scenario s, bool finished) {
    const std::string folder = Folder(s);
    const std::string dir = Host(folder);
    const bool has_plain = fs::exists(dir + "/plain.bin");
    const bool has_vxf = fs::exists(dir + "/plain.bin.vxf");
    switch (s) {
      case Scenario::kEncrypt:
      case Scenario::kEncryptInPlace: {
        const std::string vxf = has_vxf ? Get(dir + "/plain.bin.vxf") : "";
        const bool vxf_new = has_vxf && SameSealed(vxf, sealed_);
        const bool vxf_old = older_ ? has_vxf && vxf == old_sealed_ : !has_vxf;
        if (!vxf_new && !vxf_old) Fail(s, "plain.bin.vxf is neither the old nor the new file");
        if (has_plain && Get(dir + "/plain.bin") != plain_) Fail(s, "plain.bin was damaged");
        if (!has_plain && (s == Scenario::kEncrypt || !vxf_new)) {
          Fail(s, "plain.bin went before its .vxf was complete");
        }
        if (finished && (!vxf_new || (s == Scenario::kEncryptInPlace && has_plain))) {
          Fail(s, "a finished run left the old state");
        }
        break;
      }
      case Scenario::kDecrypt: {
        if (!SameSealed(Get(dir + "/sealed.vxf"), sealed_)) Fail(s, "sealed.vxf was damaged");
        const std::string plain = has_plain ? Get(dir + "/plain.bin") : "";
        const bool plain_new = has_plain && plain == plain_;
        const bool plain_old = older_ ? has_plain && plain == old_plain_ : !has_plain;
        if (!plain_new && !plain_old) Fail(s, "plain.bin is neither the old nor the new file");
        if (finished && !plain_new) Fail(s, "a finished run left the old state");
        break;
      }
    }
    const std::set<std::string> finals = {"plain.bin", "plain.bin.vxf", "sealed.vxf"};
    int leftovers = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (finals.count(name)) continue;
      if (!kst::platform::IsTemporaryFileName(name)) Fail(s, "unexpected file " + name);
      ++leftovers;
    }
    temporaries_ += leftovers;
    if (kst::clean::WipeAbandonedTemporaries(folder) != leftovers) {
      Fail(s, "the cleanup missed a temporary");
    }
  }

  const std::string plain_;
  const std::string old_plain_;
  const std::string sealed_;
  const std::string old_sealed_;
  std::mt19937 gen_;
  bool older_ = false;
  int kills_ = 0;
  int interrupted_ = 0;
  int unsound_ = 0;
  int temporaries_ = 0;
};

int Usage() {
  std::fputs("usage: vxf_kill_harness [--size-mb N] [--kills N] [--seed N]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return RunChild(argv[2], std::atoi(argv[3]));
  size_t size_mb = 20;
  int kills = 300;
  unsigned seed = static_cast<unsigned>(std::random_device{}());
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) return Usage();
    char* end = nullptr;
    const unsigned long value = std::strtoul(argv[i + 1], &end, 10);
    if (*end != '\0' || value == 0 || value > 100000) return Usage();
    if (std::strcmp(argv[i], "--size-mb") == 0) {
      size_mb = value;
    } else if (std::strcmp(argv[i], "--kills") == 0) {
      kills = static_cast<int>(value);
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      seed = static_cast<unsigned>(value);
    } else {
      return Usage();
    }
  }
  kst::testing::TempPrefix prefix;
  // The children find the prefix the way every program of the suite does.
  setenv("KESTREL_PREFIX", prefix.dir().c_str(), 1);
  Harness harness(size_mb << 20, seed);
  double span[3];
  for (Scenario s : kScenarios) {
    // A little past the end too, so kills also land after the last step.
    span[static_cast<int>(s)] = harness.TimeFullRun(s) * 1.1;
  }
  for (int k = 0; k < kills; ++k) {
    const Scenario s = kScenarios[k % 3];
    harness.KillOnce(s, span[static_cast<int>(s)], k / 3);
  }
  std::printf(
      "%d kills (%d during the operation) of %zu MB encryptions and decryptions, seed %u: "
      "%d unsound states (partial files under final names, damaged sources), "
      "%d temporaries left and wiped\n",
      harness.kills(), harness.interrupted(), size_mb, seed, harness.unsound(),
      harness.temporaries());
  return harness.unsound() == 0 ? 0 : 1;
}
