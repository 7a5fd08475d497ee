// KstApp.exe on a display, measured from outside as a user meets it: the
// time from starting it to its panel shown, and with the panel hidden and
// its timers running (the website check every 100 ms among them) the
// memory it holds and the processor time it takes. Goals: under 1 s, under
// 60 MB resident, under 1 % of one core.
//
// The display is Qt's offscreen platform, so the figures leave out the X
// server's share of the drawing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/suite_bin.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Bin() { return kst::bench::SuiteBin().string(); }

int Run(const std::vector<std::string>& argv, const std::string& prefix) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("KESTREL_PREFIX", prefix.c_str(), 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A machine with the suite installed, made once.
struct Installation {
  Installation() {
    const char* tmp = std::getenv("TMPDIR");
    root = std::string(tmp && *tmp ? tmp : "/tmp") + "/kst-bench-qt";
    fs::remove_all(root);
    prefix = root + "/prefix";
    Run({Bin() + "/kst-machine", "create", "--prefix", prefix}, prefix);
    Run({Bin() + "/kst-setup", "--from", Bin()}, prefix);
    program = prefix + "/drive_c/Program Files/Kestrel/KstApp.exe";
    ini = prefix + "/drive_c/Program Files/Kestrel/kst_sys.ini";
  }
  ~Installation() { fs::remove_all(root); }
  std::string root, prefix, program, ini;
};

Installation& Installed() {
  static Installation installation;
  return installation;
}

// The program running with its output in a file.
class Program {
 public:
  explicit Program(const Installation& in) : output_(in.root + "/out.txt") {
    fs::remove(output_);
    pid_ = fork();
    if (pid_ == 0) {
      setenv("KESTREL_PREFIX", in.prefix.c_str(), 1);
      setenv("KESTREL_UI", "qt", 1);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      const int out = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      execl(in.program.c_str(), in.program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Program() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool WaitFor(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      std::ifstream in(output_);
      std::stringstream all;
      all << in.rdbuf();
      if (all.str().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Resident memory in kB and processor time in clock ticks, from /proc.
  long ResidentKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
  }
  long CpuTicks() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
      if (i == 14) utime = std::atol(field.c_str());
      if (i == 15) {
        stime = std::atol(field.c_str());
        break;
      }
    }
    return utime + stime;
  }

 private:
  std::string output_;
  pid_t pid_ = -1;
};

// Settings as the user left them: `first` makes the next start a first one,
// which shows the panel; IWDL on keeps the 100 ms timer running. (Each
// protection that is on also adds its step to the start-up dialog, 11 ticks
// of 150 ms, which is the dialog's own pace; the start is measured without.)
void WriteSettings(const Installation& in, bool first, bool iwdl) {
  std::ofstream ini(in.ini, std::ios::trunc);
  ini << "[kstguard]\r\n";
  // Profile-struct integers: four bytes and their checksum.
  if (iwdl) ini << "ckrl=0100000001\r\n";
  if (!first) ini << "fstmt=0100000001\r\n";
}

void BM_StartToPanelShown(benchmark::State& state) {
  Installation& in = Installed();
  for (auto _ : state) {
    WriteSettings(in, /*first=*/true, /*iwdl=*/false);
    const auto start = Clock::now();
    Program program(in);
    if (!program.WaitFor("Kestrel panel shown")) {
      state.SkipWithError("the panel was not shown");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_StartToPanelShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_IdleWithPanelHidden(benchmark::State& state) {
  Installation& in = Installed();
  const double seconds = 10;
  for (auto _ : state) {
    WriteSettings(in, /*first=*/false, /*iwdl=*/true);
    Program program(in);
    if (!program.WaitFor("Kestrel is running") || !program.WaitFor("Kestrel tray shown")) {
      state.SkipWithError("the program did not start");
      return;
    }
    // Start-up work settles, then the timers alone run.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long ticks_before = program.CpuTicks();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = static_cast<double>(program.CpuTicks() - ticks_before) / sysconf(_SC_CLK_TCK);
    state.counters["resident_MB"] = program.ResidentKb() / 1024.0;
    state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / elapsed;
  }
}
BENCHMARK(BM_IdleWithPanelHidden)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
