// File activity by fanotify, reporting folder identities and names: one
// inode mark per folder of the drives (never a mount or file-system mark, so
// nothing outside the prefix is watched). A folder's identity is its file
// handle, recorded when the mark is set, so events map back to paths without
// opening anything.
#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <unordered_map>

#include "platform/posix/file_activity_tree.h"
#include "platform/win_error.h"

namespace kst::platform::file_activity {
namespace {

constexpr uint64_t kFolderEvents =
    FAN_CLOSE_WRITE | FAN_OPEN_EXEC | FAN_CREATE | FAN_MOVED_TO | FAN_ONDIR | FAN_EVENT_ON_CHILD;

// A file handle's type and bytes, as the key of the folder it names.
std::string HandleKey(int handle_type, const char* bytes, size_t size) {
  std::string key(reinterpret_cast<const char*>(&handle_type), sizeof handle_type);
  key.append(bytes, size);
  return key;
}

class FanotifyWatcher : public TreeWatcher {
 public:
  ~FanotifyWatcher() override {
    if (fd_ >= 0) close(fd_);
  }
  bool Init(const std::vector<char>& drives) {
    if (!SetDrives(drives)) return false;
    fd_ = fanotify_init(FAN_CLASS_NOTIF | FAN_REPORT_DFID_NAME | FAN_CLOEXEC | FAN_NONBLOCK,
                        O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      SetLastError(Win32ErrorFromErrno(errno));
      return false;
    }
    for (const auto& root : roots()) {
      // A file system without file handles cannot report folders: give way
      // to inotify rather than watch half the tree.
      if (!WatchFolder(root.first)) {
        SetLastError(kErrorNotSupported);
        return false;
      }
      WatchTree(root.first, nullptr);
    }
    return true;
  }
  const char* backend_name() const override { return "fanotify"; }

  bool Wait(int timeout_ms, std::vector<FileActivity>* out) override {
    pollfd p{fd_, POLLIN, 0};
    int n = poll(&p, 1, timeout_ms);
    if (n < 0) return errno == EINTR;
    if (n == 0) return true;
    alignas(fanotify_event_metadata) char buf[64 * 1024];
    for (;;) {
      const ssize_t len = read(fd_, buf, sizeof buf);
      if (len < 0) return errno == EAGAIN || errno == EINTR;
      // Events that carry a name are not whole multiples of 8 bytes long, so
      // every structure is copied out of the buffer rather than read in place.
      const size_t size = static_cast<size_t>(len);
      for (size_t at = 0; at + sizeof(fanotify_event_metadata) <= size;) {
        fanotify_event_metadata meta;
        std::memcpy(&meta, buf + at, sizeof meta);
        if (meta.event_len < sizeof meta || meta.event_len > size - at) break;
        Handle(meta, buf + at, out);
        at += meta.event_len;
      }
    }
  }

 private:
  bool WatchFolder(const std::string& dir) override {
    if (fanotify_mark(fd_, FAN_MARK_ADD | FAN_MARK_DONT_FOLLOW | FAN_MARK_ONLYDIR, kFolderEvents,
                      AT_FDCWD, dir.c_str()) != 0)
      return false;
    alignas(file_handle) char storage[sizeof(file_handle) + MAX_HANDLE_SZ];
    auto* handle = reinterpret_cast<file_handle*>(storage);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mount_id = 0;
    if (name_to_handle_at(AT_FDCWD, dir.c_str(), handle, &mount_id, 0) != 0) {
      fanotify_mark(fd_, FAN_MARK_REMOVE, kFolderEvents, AT_FDCWD, dir.c_str());
      return false;
    }
    folders_[HandleKey(handle->handle_type, reinterpret_cast<const char*>(handle->f_handle),
                       handle->handle_bytes)] = dir;
    return true;
  }

  // `record` is where `meta` starts in the read buffer, its info records after it.
  void Handle(const fanotify_event_metadata& meta, const char* record,
              std::vector<FileActivity>* out) {
    if (meta.mask & FAN_Q_OVERFLOW) {
      ++lost_;
      return;
    }
    const char* end = record + meta.event_len;
    const char* info = record + meta.metadata_len;
    while (info + sizeof(fanotify_event_info_header) <= end) {
      fanotify_event_info_header header;
      std::memcpy(&header, info, sizeof header);
      if (header.len == 0 || header.len > static_cast<size_t>(end - info)) break;
      // The fid record: its header, the file system id, then a file handle
      // (size, type, bytes) and the name the event concerns.
      const char* handle_at = info + offsetof(fanotify_event_info_fid, handle);
      if (header.info_type == FAN_EVENT_INFO_TYPE_DFID_NAME &&
          handle_at + sizeof(file_handle) <= info + header.len) {
        file_handle handle;
        std::memcpy(&handle, handle_at, sizeof handle);
        const char* bytes = handle_at + sizeof(file_handle);
        const char* name = bytes + handle.handle_bytes;
        auto it = folders_.find(HandleKey(handle.handle_type, bytes, handle.handle_bytes));
        if (name < info + header.len && it != folders_.end() && std::strcmp(name, ".") != 0) {
          std::string path = it->second + "/" + name;
          if (meta.mask & FAN_ONDIR) {
            if (meta.mask & (FAN_CREATE | FAN_MOVED_TO)) WatchTree(path, out);
          } else {
            // The kernel may merge a write and a start of the same file into one event.
            if (meta.mask & (FAN_CLOSE_WRITE | FAN_MOVED_TO))
              Report(FileActivity::Kind::kWritten, path, out);
            if (meta.mask & FAN_OPEN_EXEC) Report(FileActivity::Kind::kExecuted, path, out);
          }
        }
      }
      info += header.len;
    }
  }

  int fd_ = -1;
  std::unordered_map<std::string, std::string> folders_;  // handle -> host folder
};

}  // namespace

std::unique_ptr<FileActivityWatcher> CreateFanotify(const std::vector<char>& drives) {
  auto watcher = std::make_unique<FanotifyWatcher>();
  if (!watcher->Init(drives)) return nullptr;
  return watcher;
}

}  // namespace kst::platform::file_activity
