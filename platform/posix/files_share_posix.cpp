// Share modes between our processes, and "in use" for any process.
//
// An open registers itself with open-file-description byte-range locks on
// the file itself, far beyond any data: one byte per access it holds and one
// per share it denies. Such locks belong to the open file description, so they
// end with the last close of that descriptor (also in a crashed process) and
// two opens in one process see each other. Check and register run under an
// exclusive lock in <prefix>/run/share.lock, on a byte chosen by the inode, so
// two processes cannot both pass the check before either has registered.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/posix/files_host.h"
#include "platform/posix/run_files.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace files_host {
namespace {

constexpr off_t kLockBase = 0x7FFFFFFFFFFFFF00;  // beyond any real file data
constexpr off_t kHoldBase = kLockBase;           // + 0 read, 1 write, 2 delete
constexpr off_t kDenyBase = kLockBase + 3;       // + 0 read, 1 write, 2 delete
constexpr off_t kGuardSlots = 1 << 20;

std::atomic<uint32_t> register_delay_ms{0};

struct flock Range(short type, off_t start, off_t len) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  return fl;
}

// True when some other open file description holds a lock in the range.
bool Locked(int fd, off_t start, off_t len = 1) {
  struct flock fl = Range(F_WRLCK, start, len);
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

uint32_t Conflicts(int fd, uint32_t access, uint32_t share) {
  for (int k = 0; k < 3; ++k) {
    uint32_t bit = 1u << k;
    if ((access & bit) && Locked(fd, kDenyBase + k)) return kErrorSharingViolation;
    if (!(share & bit) && Locked(fd, kHoldBase + k)) return kErrorSharingViolation;
  }
  return kErrorSuccess;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether a process of the host has the file open (or runs it).
bool AnyProcessHolds(const struct stat& target, pid_t except = 0) {
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (!found) {
    struct dirent* e = readdir(proc);
    if (!e) break;
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    if (except != 0 && std::atoi(e->d_name) == except) continue;
    std::string base = std::string("/proc/") + e->d_name;
    struct stat st;
    if (stat((base + "/exe").c_str(), &st) == 0 && SameFile(st, target)) {
      found = true;
      break;
    }
    std::string fd_dir = base + "/fd";
    DIR* fds = opendir(fd_dir.c_str());
    if (!fds) continue;
    while (struct dirent* f = readdir(fds)) {
      if (f->d_name[0] == '.') continue;
      if (stat((fd_dir + "/" + f->d_name).c_str(), &st) == 0 && SameFile(st, target)) {
        found = true;
        break;
      }
    }
    closedir(fds);
  }
  closedir(proc);
  return found;
}

}  // namespace

ShareGuard::ShareGuard(const struct stat& st) {
  if (!EnsureRunFolder()) return;
  std::string path = PrefixDir() + "/run/share.lock";
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return;
  uint64_t key = static_cast<uint64_t>(st.st_dev) * 1000003u + static_cast<uint64_t>(st.st_ino);
  struct flock fl = Range(F_WRLCK, static_cast<off_t>(key % kGuardSlots), 1);
  while (fcntl(fd_, F_OFD_SETLKW, &fl) != 0 && errno == EINTR) {
  }
}

ShareGuard::~ShareGuard() {
  if (fd_ >= 0) close(fd_);
}

uint32_t AccessBits(uint32_t desired_access) {
  constexpr uint32_t kGenericAll = 0x10000000, kGenericExecute = 0x20000000;
  constexpr uint32_t kReadData = 0x1, kWriteData = 0x2, kAppendData = 0x4, kExecute = 0x20;
  constexpr uint32_t kDelete = 0x10000;
  uint32_t bits = 0;
  if (desired_access & (kGenericRead | kGenericAll | kGenericExecute | kReadData | kExecute)) {
    bits |= kAccessRead;
  }
  if (desired_access & (kGenericWrite | kGenericAll | kWriteData | kAppendData))
    bits |= kAccessWrite;
  if (desired_access & (kGenericAll | kDelete)) bits |= kAccessDelete;
  return bits;
}

bool HeldByOtherProcess(const struct stat& st) { return AnyProcessHolds(st, getpid()); }

void SetShareRegisterDelayForTesting(uint32_t ms) { register_delay_ms = ms; }

uint32_t RegisterShare(int fd, const struct stat& st, uint32_t access, uint32_t share,
                       bool guarded) {
  if (access == 0) return kErrorSuccess;  // attribute-only opens take part in no sharing
  std::optional<ShareGuard> guard;
  if (!guarded) guard.emplace(st);
  if (uint32_t err = Conflicts(fd, access, share)) return err;
  if (uint32_t ms = register_delay_ms.load()) usleep(ms * 1000);
  for (int k = 0; k < 3; ++k) {
    uint32_t bit = 1u << k;
    if (access & bit) {
      struct flock fl = Range(F_RDLCK, kHoldBase + k, 1);
      fcntl(fd, F_OFD_SETLK, &fl);
    }
    if (!(share & bit)) {
      struct flock fl = Range(F_RDLCK, kDenyBase + k, 1);
      fcntl(fd, F_OFD_SETLK, &fl);
    }
  }
  return kErrorSuccess;
}

uint32_t CheckShare(const std::string& host, const struct stat& st, uint32_t access) {
  int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return kErrorSuccess;  // unreadable for us: no open of ours registered there either
  uint32_t err;
  {
    ShareGuard guard(st);
    err = Conflicts(fd, access, kShareRead | kShareWrite | kShareDelete);
  }
  close(fd);
  return err;
}

}  // namespace files_host

OpenFilesSnapshot OpenFilesSnapshot::Take() {
  OpenFilesSnapshot snapshot;
  auto add = [&snapshot](const std::string& link) {
    struct stat st;
    if (stat(link.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      snapshot.held_.emplace_back(static_cast<uint64_t>(st.st_dev),
                                  static_cast<uint64_t>(st.st_ino));
  };
  if (DIR* proc = opendir("/proc")) {
    while (struct dirent* e = readdir(proc)) {
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      const std::string base = std::string("/proc/") + e->d_name;
      add(base + "/exe");
      const std::string fd_dir = base + "/fd";
      DIR* fds = opendir(fd_dir.c_str());
      if (!fds) continue;
      while (struct dirent* f = readdir(fds)) {
        if (f->d_name[0] != '.') add(fd_dir + "/" + f->d_name);
      }
      closedir(fds);
    }
    closedir(proc);
  }
  std::sort(snapshot.held_.begin(), snapshot.held_.end());
  return snapshot;
}

bool OpenFilesSnapshot::Holds(std::string_view path) const {
  files_host::HostFile file;
  if (!files_host::Resolve(path, &file) || !file.exists) return false;
  return std::binary_search(
      held_.begin(), held_.end(),
      std::pair{static_cast<uint64_t>(file.st.st_dev), static_cast<uint64_t>(file.st.st_ino)});
}

bool IsFileInUse(std::string_view path) {
  files_host::HostFile file;
  if (!files_host::Resolve(path, &file)) return false;
  if (!file.exists) {
    SetLastError(file.MissingError());
    return false;
  }
  // Our own opens answer without walking /proc; so does a write lease,
  // which the host grants only while no other descriptor of the file exists.
  int fd = open(file.host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    bool ours = files_host::Locked(fd, files_host::kLockBase, 6);
    int lease = -1;
    int lease_errno = 0;
    if (!ours && S_ISREG(file.st.st_mode)) {
      lease = fcntl(fd, F_SETLEASE, F_WRLCK);
      lease_errno = errno;
      if (lease == 0) fcntl(fd, F_SETLEASE, F_UNLCK);
    }
    close(fd);
    if (ours) return true;
    if (lease == 0) return false;
    if (lease_errno == EAGAIN) return true;
  }
  return files_host::AnyProcessHolds(file.st);
}

}  // namespace kst::platform
