#include "scan/file_walk.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <optional>
#include <thread>
#include <vector>

#include "core/paths.h"
#include "core/setting_names.h"
#include "core/statistics.h"
#include "platform/files.h"
#include "scan/sample_test.h"

namespace kst::scan {
namespace {

class Walk {
 public:
  Walk(ScanContext& context, platform::File* database, FileWalkWindow& window, HitList* hits)
      : context_(context), database_(database), window_(window), hits_(hits) {}

  // Tests one file by its name (and extension) and with the virus engine,
  // whose verdict may have been taken already.
  void TestFile(const std::string& path, std::string_view name,
                std::optional<std::optional<std::string>> engine_verdict = std::nullopt) {
    if (!engine_verdict) engine_verdict = EngineVerdict(path);
    if (*engine_verdict) Add(VirusHit(path, **engine_verdict));
    for (const ThreatRecord* entry :
         context_.database->ThreatNamesFor(name, ThreatDatabase::NameRule::kFileName)) {
      if (SampleTest(database_, path, *entry)) Add(EntryHit(*entry, path));
    }
  }

  // A folder named like a threat is one when it holds the threat's program;
  // a folder cannot be opened, so only entries without samples match it.
  void TestFolder(const std::string& path, std::string_view name) {
    if (core::PathKind(path + "\\" + kFolderThreatMark) != 0) return;
    for (const ThreatRecord* entry :
         context_.database->ThreatNamesFor(name, ThreatDatabase::NameRule::kFileName)) {
      if (SampleTest(database_, path, *entry)) Add(EntryHit(*entry, path));
    }
  }

  void Run(std::deque<std::string> paths) {
    while (!paths.empty()) {
      if (!window_.Exists()) return;
      std::string path = std::move(paths.front());
      paths.pop_front();
      const uint32_t attributes = platform::GetFileAttributes(path);
      if (attributes != platform::kInvalidFileAttributes &&
          !(attributes & platform::kAttrDirectory)) {
        TestFile(path, FileName(path));
        continue;
      }
      const std::string folder = core::TrimPathEnd(path);
      std::vector<platform::FindData> entries;
      std::vector<std::string> files;
      platform::FileFinder finder;
      platform::FindData found;
      for (bool more = finder.First(folder + "\\*", &found); more; more = finder.Next(&found)) {
        if (found.name == "." || found.name == "..") continue;
        if (!(found.attributes & platform::kAttrDirectory))
          files.push_back(folder + "\\" + found.name);
        entries.push_back(std::move(found));
      }
      // The engine reads whole files: let every core take part, then add
      // the hits in the order the folder lists its entries.
      std::vector<Verdict> verdicts = EngineVerdicts(files);
      size_t file_index = 0;
      for (const platform::FindData& entry : entries) {
        const std::string entry_path = folder + "\\" + entry.name;
        if (!window_.Exists()) {
          // Stopped: what the engine has tested still counts, nothing else.
          for (; file_index < verdicts.size(); ++file_index) {
            if (verdicts[file_index] && *verdicts[file_index]) {
              Add(VirusHit(files[file_index], **verdicts[file_index]));
            }
          }
          return;
        }
        if (entry.attributes & platform::kAttrDirectory) {
          // A link may lead out of the tree, or back into it for ever.
          if (entry.attributes & platform::kAttrReparsePoint) continue;
          // Depth first: the last subfolder found is walked first.
          paths.push_front(entry_path);
          window_.ShowPath(entry_path);
          TestFolder(entry_path, entry.name);
        } else {
          TestFile(entry_path, entry.name, std::move(verdicts[file_index++]));
        }
      }
    }
  }

 private:
  // The virus name of an infected file, nullopt for a clean one.
  std::optional<std::string> EngineVerdict(const std::string& path) {
    std::string virus_name;
    if (context_.virus_test && context_.virus_test(path, &virus_name)) return virus_name;
    return std::nullopt;
  }

  // The engine's verdicts on `files`, taken on this thread and on helpers
  // while the window exists; nullopt for a file not tested.
  using Verdict = std::optional<std::optional<std::string>>;
  std::vector<Verdict> EngineVerdicts(const std::vector<std::string>& files) {
    std::vector<Verdict> verdicts(files.size());
    if (!context_.virus_test) {
      for (Verdict& verdict : verdicts) verdict.emplace();
      return verdicts;
    }
    std::atomic<size_t> next{0};
    auto work = [&] {
      for (size_t i; (i = next++) < files.size();) {
        if (!window_.Exists()) return;
        verdicts[i] = EngineVerdict(files[i]);
      }
    };
    const size_t helpers =
        std::min<size_t>(files.size() - std::min<size_t>(files.size(), 1), HelperThreads());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();
    return verdicts;
  }

  static size_t HelperThreads() {
    static const size_t count = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4) - 1;
    return count;
  }

  static std::string_view FileName(std::string_view path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
  }

  void Add(ThreatRecord hit) {
    hits_->push_back(std::move(hit));
    if (context_.count_statistics) core::AddStatistic(core::setting::kHakPro, 1);
  }

  ScanContext& context_;
  platform::File* database_;
  FileWalkWindow& window_;
  HitList* hits_;
};

}  // namespace

void RunFileWalk(ScanContext& context, std::deque<std::string> paths, FileWalkWindow& window,
                 HitList* hits) {
  auto lock = context.database->ScanLock();
  const std::unique_ptr<platform::File> database = OpenThreatDatabaseFile();
  if (!database) return;
  Walk(context, database.get(), window, hits).Run(std::move(paths));
}

std::deque<std::string> FixedDriveRoots() {
  std::deque<std::string> roots;
  for (const std::string& root : platform::LogicalDriveStrings()) {
    if (platform::GetDriveType(root) != platform::DriveType::kFixed) continue;
    std::string upper = root;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    roots.push_back(upper);
  }
  return roots;
}

}  // namespace kst::scan
