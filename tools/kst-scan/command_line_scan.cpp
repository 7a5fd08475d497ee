/*
 * Runs a threat scan from the terminal for kst-scan. It first checks for the installed program
 * folder, the threat database and the virus definitions. It then builds a ScanContext whose
 * virus_test lambda hands each file to the engine and counts it. The walk chosen by options.target
 * collects hits into one HitList, and each hit is printed and optionally removed. A summary line
 * follows, and the exit code is error, found or clean.
 */
#include "tools/kst-scan/command_line_scan.h"

#include <atomic>
#include <deque>

#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/files.h"
#include "qsscan/scan_engine.h"
#include "scan/file_walk.h"
#include "scan/process_walk.h"
#include "scan/registry_line.h"
#include "scan/registry_scan.h"
#include "scan/sample_test.h"
#include "scan/threat_removal.h"
#include "scan/tracking_cookies.h"
#include "tools/common/installed_program.h"

namespace kst::scantool {
namespace {

// The walk of a terminal has no window to close.
class NoWindow final : public scan::FileWalkWindow {
 public:
  // There is no window in a terminal run, so the window is always reported present and progress
  // paths are dropped.
  bool Exists() override { return true; }
  void ShowPath(const std::string&) override {}
};

// "C:\x\eicar.com: EICAR-Test-File (Virus)", "C:\x\spy.exe: Spyware (Spyware, High)".
std::string Describe(const scan::ThreatRecord& hit) {
  // Hits with a virus name use the first form; other hits show their kind and threat level
  // instead.
  if (!hit.virus_name.empty()) return hit.name + ": " + hit.virus_name + " (" + hit.category + ")";
  return hit.name + ": " + hit.kind + " (" + hit.category + ", " + hit.threat + ")";
}

// Removes a hit as the result window does; folders stay.
const char* Remove(const scan::ThreatRecord& hit, int* removed) {
  // Registry hits whose name starts with "[" are removed as registry entries and never go through
  // file removal.
  if (hit.kind == scan::kRegistryKind && hit.name.starts_with("[")) {
    if (!scan::RegistryEntryRemove(hit.name)) return "not removed";
    ++*removed;
    return "removed";
  }
  // Anything PathKind does not report as 0, including folders, is left in place.
  if (core::PathKind(hit.name) != 0) return "left (not a file)";
  switch (scan::RemoveThreatFile(hit.name)) {
    case scan::RemovalResult::kRemoved:
      ++*removed;
      return "removed";
    case scan::RemovalResult::kAtRestart:
      // A removal put off until the next restart still counts toward the removed total.
      ++*removed;
      return "deleted at the next restart";
    case scan::RemovalResult::kFailed:
      break;
  }
  return "not removed";
}

}  // namespace

int RunScan(const Options& options, std::FILE* out, std::FILE* err) {
  const std::string folder = tools::ActAsInstalledProgram();
  // An empty folder, or one that PathKind does not report as 1, means the program is not installed
  // in this prefix.
  if (folder.empty() || core::PathKind(folder) != 1) {
    std::fprintf(err, "kst-scan: Kestrel is not installed in this prefix (run kst-setup)\n");
    return kExitError;
  }
  if (!scan::OpenThreatDatabaseFile()) {
    std::fprintf(err, "kst-scan: cannot read the threat database %s\n",
                 scan::ThreatDatabasePath().c_str());
    return kExitError;
  }
  qsscan::EngineOptions engine_options;
  engine_options.program_folder = folder;
  qsscan::ScanEngine engine(engine_options);
  engine.EnsureLoaded();
  // Loading reports no error directly, so zero loaded definitions is taken as failure to read
  // them.
  if (engine.definition_count() == 0) {
    std::fprintf(err, "kst-scan: cannot read the virus definitions %s\n",
                 engine.DefinitionsPath().c_str());
    return kExitError;
  }

  scan::ThreatDatabase database;
  database.Load();
  scan::ScanContext context;
  context.database = &database;
  context.count_statistics = false;
  std::atomic<long> tested{0};
  // The counter rises for every file handed to the engine, clean ones included, which gives the
  // "tested" figure.
  context.virus_test = [&engine, &tested](const std::string& path, std::string* name) {
    ++tested;
    char buffer[128] = {};
    // The buffer is zeroed and the engine is given a limit of 127, so the name always keeps its
    // terminating NUL. A zero result means no threat was found.
    if (engine.ScanOneFile(path.c_str(), buffer, 127) == 0) return false;
    *name = buffer;
    return true;
  };

  bool failed = false;
  scan::HitList hits;
  NoWindow window;
  switch (options.target) {
    case Target::kPaths: {
      std::deque<std::string> paths;
      for (const std::string& path : options.paths) {
        // A missing path is reported and skipped while the others are still scanned, but the run
        // then exits with kExitError.
        if (core::PathKind(path) == -1) {
          std::fprintf(err, "kst-scan: %s: no such file or folder\n", path.c_str());
          failed = true;
          continue;
        }
        paths.push_back(path);
      }
      scan::RunFileWalk(context, std::move(paths), window, &hits);
      break;
    }
    case Target::kQuick:
      if (!scan::QuickSystemScan(context, {}, &hits)) {
        std::fprintf(err, "kst-scan: cannot list the running processes\n");
        failed = true;
      }
      break;
    case Target::kFull:
      // A full scan runs the file walk over fixed drives, then tracking cookies, then the
      // registry, all adding to the same hit list.
      scan::RunFileWalk(context, scan::FixedDriveRoots(), window, &hits);
      scan::ScanTrackingCookies(database, &hits);
      scan::ScanRegistry(context, &hits);
      break;
  }

  int removed = 0;
  for (const scan::ThreatRecord& hit : hits) {
    if (options.remove) {
      const char* outcome = Remove(hit, &removed);
      std::fprintf(out, "%s: %s\n", Describe(hit).c_str(), outcome);
    } else {
      std::fprintf(out, "%s\n", Describe(hit).c_str());
    }
  }
  // A quick scan counts programs rather than files in the summary line.
  std::fprintf(out, "%s tested: %ld, threats found: %zu",
               options.target == Target::kQuick ? "Programs" : "Files", tested.load(), hits.size());
  if (options.remove) std::fprintf(out, ", removed: %d", removed);
  std::fprintf(out, "\n");
  // A path or process-list failure makes the exit code kExitError even when threats were found.
  if (failed) return kExitError;
  return hits.empty() ? kExitClean : kExitFound;
}

}  // namespace kst::scantool
