// File activity by inotify: one watch per folder of the drives.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>

#include "platform/posix/file_activity_tree.h"
#include "platform/win_error.h"

namespace kst::platform::file_activity {
namespace {

// IN_DONT_FOLLOW and IN_ONLYDIR make inotify_add_watch fail on a link or a non-folder, which
// WatchTree then counts as unwatched. No execution event is asked for, so this backend reports
// writes only.
constexpr uint32_t kFolderEvents =
    IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_DONT_FOLLOW | IN_ONLYDIR;

class InotifyWatcher : public TreeWatcher {
 public:
  ~InotifyWatcher() override {
    if (fd_ >= 0) close(fd_);
  }
  bool Init(const std::vector<char>& drives) {
    if (!SetDrives(drives)) return false;
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
      SetLastError(Win32ErrorFromErrno(errno));
      return false;
    }
    // Folders that cannot be watched only raise the unwatched count and do not fail Init; with a
    // null `out`, files already present are not reported.
    for (const auto& root : roots()) WatchTree(root.first, nullptr);
    return true;
  }
  const char* backend_name() const override { return "inotify"; }

  // Drains the non-blocking descriptor until read fails with EAGAIN; a timeout returns true with
  // nothing added, and false means any other poll or read error.
  bool Wait(int timeout_ms, std::vector<FileActivity>* out) override {
    pollfd p{fd_, POLLIN, 0};
    int n = poll(&p, 1, timeout_ms);
    if (n < 0) return errno == EINTR;
    if (n == 0) return true;
    alignas(inotify_event) char buf[64 * 1024];
    for (;;) {
      ssize_t len = read(fd_, buf, sizeof buf);
      if (len < 0) return errno == EAGAIN || errno == EINTR;
      for (ssize_t off = 0; off < len;) {
        auto* ev = reinterpret_cast<inotify_event*>(buf + off);
        // Each record is the fixed header followed by ev->len bytes of padded name, so the offset
        // moves past both before the record is handled.
        off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        Handle(*ev, out);
      }
    }
  }

 private:
  bool WatchFolder(const std::string& dir) override {
    // Watching an already watched folder returns the same descriptor, so the map entry is
    // overwritten with the newer path.
    int wd = inotify_add_watch(fd_, dir.c_str(), kFolderEvents);
    if (wd < 0) return false;
    // A folder moved within the drives keeps its watch; its path is new.
    folders_[wd] = dir;
    return true;
  }

  void Handle(const inotify_event& ev, std::vector<FileActivity>* out) {
    // Events dropped by the kernel are only counted; nothing is rescanned.
    if (ev.mask & IN_Q_OVERFLOW) {
      ++lost_;
      return;
    }
    // IN_IGNORED means the watch is gone (folder deleted or unmounted), so its descriptor's path
    // is forgotten before the number can be reused.
    if (ev.mask & IN_IGNORED) {
      folders_.erase(ev.wd);
      return;
    }
    auto it = folders_.find(ev.wd);
    // A zero-length name is an event on the watched folder itself rather than on an entry inside
    // it, and is skipped.
    if (it == folders_.end() || ev.len == 0) return;
    std::string path = it->second + "/" + ev.name;
    if (ev.mask & IN_ISDIR) {
      // A new or moved-in folder gets watches on its whole subtree, and the files already inside
      // are reported as written, since they arrived before any watch could see them.
      if (ev.mask & (IN_CREATE | IN_MOVED_TO)) WatchTree(path, out);
    } else if (ev.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
      Report(FileActivity::Kind::kWritten, path, out);
    }
  }

  int fd_ = -1;
  std::unordered_map<int, std::string> folders_;
};

}  // namespace

// Null on failure, with the last error left as Init set it.
std::unique_ptr<FileActivityWatcher> CreateInotify(const std::vector<char>& drives) {
  auto watcher = std::make_unique<InotifyWatcher>();
  if (!watcher->Init(drives)) return nullptr;
  return watcher;
}

}  // namespace kst::platform::file_activity
