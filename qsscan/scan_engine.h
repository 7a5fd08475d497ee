// The scan engine: the virus definitions of the program's kgdownload folder,
// single-file tests, and the handling of an infected file found by the
// real-time monitor.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "qsscan/definitions.h"
#include "ui/event_loop.h"

namespace kst::qsscan {

// The treated notice closes itself this long after it opened.
inline constexpr uint32_t kNoticeLifetimeMs = 6000;
inline constexpr uintptr_t kNoticeTimerId = 1;

struct EngineOptions {
  // Folder of the program that loaded the library, without a trailing
  // backslash. Empty: taken from the running executable.
  std::string program_folder;
  // Makes the event loop of a treated notice's thread, on that thread.
  // Empty: a real-time loop.
  std::function<std::unique_ptr<ui::EventLoop>()> notice_loop;
};

class ScanEngine {
 public:
  explicit ScanEngine(EngineOptions options = {});
  // Waits for the treated notices still open.
  ~ScanEngine();
  ScanEngine(const ScanEngine&) = delete;
  ScanEngine& operator=(const ScanEngine&) = delete;

  const std::string& program_folder() const { return program_folder_; }
  // "<program folder>\kgdownload\qshn2.dat".
  std::string DefinitionsPath() const;
  // "KstApp.dll" when that library was found at start, else "" (own resources).
  const std::string& resource_module() const { return resource_module_; }

  // Loads the definitions unless a load was done already.
  void EnsureLoaded();
  // Loads the definitions again; a failed load leaves none. Lookups running
  // meanwhile use the definitions they had until the new ones are in place.
  void Reload();
  size_t definition_count() const;

  // Tests one file (UTF-8 path): 1 and the virus name, cut to `size` bytes
  // and NUL-terminated, when its signature is listed with a non-empty name;
  // otherwise 0 with the buffer untouched.
  int ScanOneFile(const char* path, char* virus_name, int size);

  // The virus name of a file's signature when it is listed (the name may be
  // empty); loads nothing.
  std::optional<std::string> Lookup(std::u16string_view path) const;

  // "Lanuage" of section "KST" in QSScan.ini, read anew at every use.
  int Language() const;

  // Asks the user about an infected file unless a choice was remembered, and
  // treats (deletes) it when so chosen. True when the file was treated.
  bool HandleDetection(std::string_view virus_name, std::u16string_view path);
  // Detection handling, then for a treated file `after_treatment` (the
  // monitor tells the driver) and the treated notice.
  bool HandleInfectedFile(std::string_view virus_name, std::u16string_view path,
                          const std::function<void()>& after_treatment);
  // Shows the treated notice on a thread of its own and returns at once.
  void ShowTreatedNotice(std::string_view virus_name, std::string_view path);
  // Waits until every treated notice has closed.
  void WaitForNotices();

  bool choice_decided() const { return decided_; }
  bool choice_treat() const { return treat_; }

 private:
  void Treat(std::u16string_view path);
  void RunNotice(std::string virus_name, std::string path);

  std::string program_folder_;
  std::string resource_module_;
  std::function<std::unique_ptr<ui::EventLoop>()> notice_loop_;

  // Guards definitions_ and loaded_. A lookup holds it while it searches, so a
  // reload swaps the definitions only between lookups.
  mutable std::mutex definitions_mutex_;
  std::shared_ptr<const Definitions> definitions_;
  bool loaded_ = false;
  // Held for a whole reload, so two reloads that overlap cannot install the
  // older file's definitions last.
  std::mutex reload_mutex_;

  // The remembered "Apply to all" choice; written by the monitor thread only.
  std::atomic<bool> decided_{false};
  std::atomic<bool> treat_{false};

  // Guards notices_ and closed_notices_.
  std::mutex notices_mutex_;
  std::vector<std::thread> notices_;
  // Notice threads that are ending; joined at the next notice so a monitor
  // that runs for days does not keep one finished thread per detection.
  std::vector<std::thread::id> closed_notices_;
};

// Loads the definitions at `path` (empty on any failure).
std::shared_ptr<const Definitions> LoadDefinitions(std::string_view path);

}  // namespace kst::qsscan
