/*
 * Snapshots the running processes and tests each one's main module with the virus engine and
 * against the threat names for its executable name, taking the database lock and opening the
 * database file afresh for each process.
 */
#include "scan/process_walk.h"

#include "platform/clock.h"
#include "platform/processes.h"
#include "platform/win_error.h"
#include "scan/sample_test.h"

namespace kst::scan {

bool QuickSystemScan(ScanContext& context, const ProcessWalkOptions& options, HitList* hits) {
  // Cleared first so that an empty snapshot can be told apart from a failed one by the error code.
  platform::SetLastError(0);
  const std::vector<platform::ProcessEntry> processes = platform::ProcessSnapshot();
  if (processes.empty() && platform::GetLastError() != 0) return false;
  for (const platform::ProcessEntry& process : processes) {
    // Checked once per process, so a stop takes effect before the next process is tested.
    if (options.stop != nullptr && *options.stop) break;
    // One process at a time holds the database, so a reload waits for one
    // process at most.
    auto lock = context.database->ScanLock();
    const std::unique_ptr<platform::File> database = OpenThreatDatabaseFile();
    if (!database) continue;
    if (options.pause_ms > 0) platform::CurrentClock().SleepMs(options.pause_ms);
    if (options.loop != nullptr && options.window != 0 && options.loop->IsWindow(options.window)) {
      options.loop->SendMessage(options.window, kMsgQuickScanProgress, 0,
                                reinterpret_cast<ui::LParam>(process.exe_name.c_str()));
    }
    std::string module;
    if (auto handle = platform::ProcessHandle::Open(platform::kProcessAllAccess, process.pid)) {
      module = handle->MainModulePath();
    }
    // A process that cannot be opened, or whose module path comes back empty, is skipped without a
    // hit.
    if (module.empty()) continue;
    std::string virus_name;
    if (context.virus_test && context.virus_test(module, &virus_name)) {
      hits->push_back(VirusHit(module, virus_name));
    }
    for (const ThreatRecord* entry : context.database->ThreatNamesFor(
             process.exe_name, ThreatDatabase::NameRule::kProcessName)) {
      if (SampleTest(database.get(), module, *entry)) hits->push_back(EntryHit(*entry, module));
    }
  }
  return true;
}

}  // namespace kst::scan
