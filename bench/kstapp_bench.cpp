// Cost of the panel's periodic ticks when there is nothing to do, which is
// nearly always: each is a handful of registry reads of the prefix.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/application.h"
#include "app/features.h"
#include "app/panel_view.h"
#include "app/switchboard.h"
#include "app/tray.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "core/statistics.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/registry.h"

namespace {

using namespace kst;

struct InstalledPrefix {
  InstalledPrefix() {
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR is used when set and non-empty, otherwise /tmp; the fixed folder is cleared first so
    // files left by an earlier run do not carry into this one.
    root = std::string(tmp && *tmp ? tmp : "/tmp") + "/kst-bench-kstapp";
    std::filesystem::remove_all(root);
    platform::CreateMachineOptions options;
    options.prefix = root + "/prefix";
    platform::CreateMachine(options);
    platform::CreateDirectory("C:\\Program Files\\Kestrel");
    // Records the program folder in the machine settings, as an installed suite has it.
    core::WriteRegString(platform::RegRoot::kLocalMachine, core::kSettingsKey, core::setting::kDir,
                         "C:\\Program Files\\Kestrel");
  }
  ~InstalledPrefix() {
    // Hives are closed before the prefix is left and its files deleted.
    platform::CloseRegistryHives();
    platform::UsePrefix("");
    std::filesystem::remove_all(root);
  }
  std::string root;
};

InstalledPrefix& Prefix() {
  // Made on first use and shared by all three benchmarks, then removed at exit.
  static InstalledPrefix prefix;
  return prefix;
}

void BM_IdleHandOffPoll(benchmark::State& state) {
  Prefix();
  app::Application application;
  app::Features features;
  app::Tray tray(nullptr);
  app::NullPanelView view;
  // The switchboard is handed the application, features, a tray with no window, and a view that
  // draws nothing, so the poll runs without any display.
  app::Switchboard board(application, features, tray, view);
  for (auto _ : state) board.PollHandOff();
}
BENCHMARK(BM_IdleHandOffPoll)->Unit(benchmark::kMicrosecond);

void BM_IdleWebsiteTick(benchmark::State& state) {
  Prefix();
  app::Features features;
  // One Features object is kept across iterations, so each tick sees the state left by the one
  // before.
  for (auto _ : state) features.WebsiteAnswerTick();
}
BENCHMARK(BM_IdleWebsiteTick)->Unit(benchmark::kMicrosecond);

void BM_IdleHookCollection(benchmark::State& state) {
  Prefix();
  for (auto _ : state) core::CollectHookCounters();
}
BENCHMARK(BM_IdleHookCollection)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
