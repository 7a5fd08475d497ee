// The website check: the main program's lookup against a large website list,
// and the time from a browser window's navigation event to the add-on's
// decision with KstApp.exe answering.
//   bench_companions --benchmark_filter=Lookup      the lookup alone (fast)
//   bench_companions --benchmark_filter=Navigation  about a minute per run
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

#include "bench/big_file_prefix.h"
#include "bench/suite_bin.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "kgbho/browser_helper.h"
#include "platform/machine.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "scan/web_database.h"
#include "tools/iexplore/browser_host.h"
#include "tools/kst-dbtool/web_format.h"
#include "ui/view.h"

namespace {

namespace fs = std::filesystem;
using namespace kst;

std::string SiteName(int i) { return "http://site" + std::to_string(i) + ".example/"; }

// `count` listed sites in random order of their numbers.
void WriteWebDatabase(const std::string& host, int count) {
  std::vector<scan::WebRecord> records;
  records.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) records.push_back({SiteName(i) + (i % 7 ? "" : "path"), 1 + i % 4});
  // The fixed seed gives the same shuffled order, and so the same image, on every run.
  std::shuffle(records.begin(), records.end(), std::mt19937(7));
  std::string image, error;
  dbtool::BuildWebImage(records, &image, &error);
  fs::create_directories(fs::path(host).parent_path());
  std::ofstream(host, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
}

void BM_WebsiteLookup(benchmark::State& state) {
  bench::BigFilePrefix prefix;
  const int count = static_cast<int>(state.range(0));
  // The image is written through the host path of the prefix's C:\bench folder, and LoadFrom then
  // reads the same file by its Windows name.
  WriteWebDatabase(prefix.Host("C:\\bench") + "/kgwseed.dat", count);
  scan::WebDatabase database;
  database.LoadFrom("C:\\bench\\kgwseed.dat");
  // Listed (with and without "www."), listed under a longer host, unlisted.
  std::vector<std::string> addresses;
  for (int i = 0; i < 1000; ++i) {
    // Stepping by 7919 scatters the chosen sites: with count 100000, i = 999 gives 7911081 %
    // 100000 = 11081, while with count 10 the same few sites recur.
    const int n = (i * 7919) % count;
    switch (i % 4) {
      case 0: addresses.push_back(SiteName(n) + "path/page.html"); break;
      case 1: addresses.push_back("http://www.site" + std::to_string(n) + ".example/"); break;
      case 2: addresses.push_back("http://site" + std::to_string(n) + ".example.evil.net/"); break;
      default: addresses.push_back("http://unlisted" + std::to_string(i) + ".example.com/a/b/c"); break;
    }
  }
  // The index wraps at 1000, so the timed loop cycles through all four kinds of address in turn
  // rather than repeating one.
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(database.Lookup(addresses[i]));
    if (++i == addresses.size()) i = 0;
  }
  state.counters["sites"] = count;
  // There is one lookup per iteration, so items per second is lookups per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WebsiteLookup)->Arg(10)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// Answers every warning at once with its default (protect).
class PromptView final : public ui::View {
 public:
  ui::DialogResult ShowDialog(ui::WindowHandle, const ui::DialogRequest& request) override {
    ui::DialogResult result;
    result.button = request.default_button;
    return result;
  }
  // The window calls do nothing, so no dialog is drawn and each answer comes back without waiting.
  void OpenWindow(ui::WindowHandle, const ui::DialogRequest&) override {}
  void SetItemText(ui::WindowHandle, int, std::string_view) override {}
  void ShowWindow(ui::WindowHandle, bool) override {}
  void CloseWindow(ui::WindowHandle) override {}
};

// The suite installed in a prefix of its own with KstApp.exe running and
// website checking on; the add-on lives in this process.
class RunningSuite {
 public:
  RunningSuite() {
    const fs::path bin = kst::bench::SuiteBin();
    const std::string setup = (bin / "kst-setup").string() + " --prefix " + platform::PrefixDir() + " >/dev/null";
    // If setup fails, the constructor stops here with app_ empty, and the destructor then skips
    // the quit and wait steps.
    if (std::system(setup.c_str()) != 0) {
      std::fprintf(stderr, "kst-setup failed\n");
      return;
    }
    // kst-setup ran as a separate process; the hives this process holds are closed before it
    // writes a setting of its own.
    platform::CloseRegistryHives();
    core::SetIntSetting(core::kSettingsSection, core::setting::kCkrl, 1);
    const std::string transcript = platform::PrefixDir() + "/transcript.jsonl";
    // The scripted UI and its transcript path are set only around StartProcess, so KstApp.exe
    // inherits them and the quit command started in the destructor does not.
    setenv("KESTREL_UI", "scripted", 1);
    setenv("KESTREL_UI_TRANSCRIPT", transcript.c_str(), 1);
    app_ = platform::StartProcess("\"C:\\Program Files\\Kestrel\\KstApp.exe\"");
    unsetenv("KESTREL_UI");
    unsetenv("KESTREL_UI_TRANSCRIPT");
    // Polls for up to 1500 × 10 ms, about 15 s, until the website checking state reads as on; a
    // timeout is reported but the run goes on.
    for (int i = 0; i < 1500 && !CheckingOn(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!CheckingOn()) std::fprintf(stderr, "KstApp.exe did not switch website checking on\n");
    // The cookie is kept so the destructor can revoke this class registration.
    platform::RegisterClass<kgbho::BrowserHelper>(kgbho::kClsidBrowserHelper, &cookie_);
    // Gives the helper its entry under the browser helper objects key, named by the string form of
    // its class id.
    platform::RegKey key;
    platform::RegCreateKey(platform::RootKey(platform::RegRoot::kLocalMachine),
                           std::string(platform::kBrowserHelperObjectsKey) + "\\" +
                               platform::GuidToString(kgbho::kClsidBrowserHelper),
                           platform::kKeyAllAccess, &key);
  }
  ~RunningSuite() {
    platform::RevokeClassObject(cookie_);
    if (!app_) return;
    // KstApp.exe is asked to quit through a second start with "quit" and gets 10 s to exit before
    // it is terminated with code 1; the last 5 s wait collects it after a forced end.
    auto quit = platform::StartProcess("\"C:\\Program Files\\Kestrel\\KstApp.exe\" quit");
    if (quit) quit->Wait(10'000);
    if (!app_->Wait(10'000)) platform::TerminateProcess(app_->pid(), 1);
    app_->Wait(5'000);
  }
  // True only when the value can be read and equals 1; a missing value or key counts as off.
  static bool CheckingOn() {
    uint32_t on = 0;
    return core::ReadRegDword(platform::RegRoot::kCurrentUser, core::kSettingsKey,
                             core::setting::kIwdlState, &on) &&
           on == 1;
  }

 private:
  // Declared first, so the prefix is made before the constructor body runs and is removed only
  // after app_ and cookie_ are gone.
  bench::BigFilePrefix prefix_;
  std::unique_ptr<platform::Process> app_;
  uint32_t cookie_ = 0;
};

// Arg 0: unlisted addresses (the navigation goes on); 1: a listed site (the
// warning is answered at once and the navigation cancelled).
void BM_NavigationDecision(benchmark::State& state) {
  // The suite is started before the timed loop, so its start-up, including up to about 15 s of
  // polling, is not part of any iteration.
  RunningSuite suite;
  PromptView view;
  // Prompts raised during navigation go to view, which is unset again at the end before it leaves
  // scope.
  ui::SetView(&view);
  auto window = platform::MakeCom<iexplore::BrowserWindow>();
  window->LoadHelpers();
  const bool listed = state.range(0) == 1;
  std::vector<double> ms;
  int n = 0;
  for (auto _ : state) {
    // n makes every address new, so no two iterations ask about the same one.
    const std::string url = listed ? "http://malware-drop.example.org/" + std::to_string(n++)
                                   : "http://fine" + std::to_string(n++) + ".example.com/";
    // Only the Navigate call is timed, from the window's navigation to the decision it returns.
    const auto start = std::chrono::steady_clock::now();
    const bool opened = window->Navigate(url);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
    // A listed site must not open and an unlisted one must, so equal values mean the wrong
    // decision.
    if (opened == listed) state.SkipWithError("wrong decision (is KstApp.exe answering?)");
  }
  window->Close();
  ui::SetView(nullptr);
  // Sorted for the percentiles: with 1000 samples the median is element 500 and p90 element 900;
  // with 200 samples they are elements 100 and 180.
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return;
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
  state.counters["max_ms"] = ms.back();
}
// The unlisted case runs 1000 times and the listed one 200, each with its own suite start.
BENCHMARK(BM_NavigationDecision)->Arg(0)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavigationDecision)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
