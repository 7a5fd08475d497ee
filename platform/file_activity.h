// File activity port: the files that processes write or execute on the
// machine's fixed drives, as a file-system filter driver would see them.
//
// Two Linux backends: the kernel's file-access notification (fanotify, needs
// the administrator's rights on the host) with one mark per folder of the
// drives, and inotify over the same folders where fanotify is not allowed.
// Neither ever watches anything outside the drives' folders: the marks are
// per folder, never per mount or file system, and symbolic links are not
// followed. docs/ARCHITECTURE.md says what each one sees and misses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kst::platform {

struct FileActivity {
  enum class Kind { kWritten, kExecuted };
  Kind kind = Kind::kWritten;
  // Windows path ("C:\dir\a.exe"); a host name that is not UTF-8 keeps its bytes.
  std::string path;
};

class FileActivityWatcher {
 public:
  enum class Backend { kAuto, kFanotify, kInotify };

  // Watches the trees of the given drive letters. kAuto tries fanotify and
  // falls back to inotify. Null with last error when no backend can watch.
  static std::unique_ptr<FileActivityWatcher> Create(const std::vector<char>& drives,
                                                     Backend backend = Backend::kAuto);
  virtual ~FileActivityWatcher() = default;

  virtual const char* backend_name() const = 0;
  // Waits up to timeout_ms for activity and appends what happened, in order:
  // a file written and closed, moved into a watched folder, or found in a
  // folder that appeared; a program started. False when the watch failed.
  virtual bool Wait(int timeout_ms, std::vector<FileActivity>* out) = 0;
  // Events the kernel dropped because its queue was full, and folders that
  // could not be watched (a limit on watches), so far.
  virtual uint64_t lost_events() const = 0;
  virtual uint64_t unwatched_folders() const = 0;
};

}  // namespace kst::platform
