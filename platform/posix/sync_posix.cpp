// Named mutexes as open-file-description locks on files in <prefix>/run/.
//
// One lock file per name, three one-byte ranges in it:
//   kOwnerByte   exclusive while some handle owns the mutex;
//   kExistsByte  shared by every open handle, so "already exists" holds for as
//                long as any handle is open, owned or not;
//   kGuardByte   exclusive for the moment a handle is being created, so two
//                creators cannot both see an empty name.
// OFD locks belong to the open file, not the process: handles in one process
// exclude each other like handles in two, and the kernel drops them when the
// owner closes the file or dies, also by a crash.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/machine.h"
#include "platform/posix/run_files.h"
#include "platform/sync.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

constexpr off_t kOwnerByte = 0;
constexpr off_t kExistsByte = 1;
constexpr off_t kGuardByte = 2;

// WAIT_TIMEOUT, what a wait that ran out reports.
constexpr uint32_t kWaitTimeout = 258;

// Longest encoded name kept readable; NAME_MAX is 255 with room for "kind-".
constexpr size_t kMaxHexBytes = 100;

bool LockByte(int fd, off_t byte, short type, bool wait) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Whether another open file holds a lock on `byte` that would stop a write lock.
bool ByteLockedByOthers(int fd, off_t byte) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

void AppendHex(std::string* out, uint64_t value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = digits - 1; i >= 0; --i) out->push_back(kHex[(value >> (4 * i)) & 0xF]);
}

}  // namespace

std::string HashHex(std::string_view bytes) {
  // Two FNV-1a runs from different bases.
  uint64_t a = 14695981039346656037ull;
  uint64_t b = 0x84222325cbf29ce4ull;
  for (unsigned char c : bytes) {
    a = (a ^ c) * 1099511628211ull;
    b = (b ^ c) * 1099511628211ull;
  }
  std::string out;
  AppendHex(&out, a, 16);
  AppendHex(&out, b, 16);
  return out;
}

bool EnsureRunFolder() {
  const std::string run = PrefixDir() + "/run";
  if (mkdir(run.c_str(), 0755) == 0 || errno == EEXIST) return true;
  SetLastError(Win32ErrorFromErrno(errno));
  return false;
}

std::string RunObjectPath(std::string_view kind, std::string_view name) {
  std::string path = PrefixDir() + "/run/";
  path.append(kind).push_back('-');
  for (unsigned char c : name.substr(0, kMaxHexBytes)) AppendHex(&path, c, 2);
  if (name.size() > kMaxHexBytes) {
    path.append("-").append(HashHex(name));
  }
  return path;
}

std::string NamedObjectPath(std::string_view name) { return RunObjectPath("mutex", name); }

std::unique_ptr<NamedMutex> NamedMutex::Create(std::string_view name) {
  std::unique_ptr<NamedMutex> mutex(new NamedMutex());
  if (name.empty()) {
    // An unnamed mutex is private to its handle: a file nobody else can open.
    mutex->fd_ = memfd_create("kst-mutex", MFD_CLOEXEC);
    if (mutex->fd_ < 0) {
      SetLastError(Win32ErrorFromErrno(errno));
      return mutex;
    }
  } else {
    if (!EnsureRunFolder()) return mutex;
    mutex->path_ = NamedObjectPath(name);
    mutex->fd_ = open(mutex->path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (mutex->fd_ < 0) {
      SetLastError(Win32ErrorFromErrno(errno));
      return mutex;
    }
  }
  const int fd = mutex->fd_;
  if (!LockByte(fd, kGuardByte, F_WRLCK, true)) {
    SetLastError(Win32ErrorFromErrno(errno));
    close(fd);
    mutex->fd_ = -1;
    return mutex;
  }
  mutex->already_exists_ = ByteLockedByOthers(fd, kExistsByte);
  LockByte(fd, kExistsByte, F_RDLCK, true);
  if (!mutex->already_exists_) mutex->owned_ = LockByte(fd, kOwnerByte, F_WRLCK, false);
  LockByte(fd, kGuardByte, F_UNLCK, false);
  SetLastError(mutex->already_exists_ ? kErrorAlreadyExists : kErrorSuccess);
  return mutex;
}

NamedMutex::~NamedMutex() {
  if (fd_ >= 0) close(fd_);  // drops every lock of this handle
}

bool NamedMutex::Acquire(uint32_t timeout_ms) {
  if (fd_ < 0) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  if (owned_) return true;
  // No lock call waits with a timeout, so poll, backing off to a few ms.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (LockByte(fd_, kOwnerByte, F_WRLCK, false)) {
      owned_ = true;
      return true;
    }
    if (errno != EAGAIN && errno != EACCES) {
      SetLastError(Win32ErrorFromErrno(errno));
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      SetLastError(kWaitTimeout);
      return false;
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::microseconds(5000));
  }
}

void NamedMutex::Release() {
  if (fd_ < 0 || !owned_) return;
  LockByte(fd_, kOwnerByte, F_UNLCK, false);
  owned_ = false;
}

std::unique_ptr<SharedSection> SharedSection::Open(std::string_view name, size_t size,
                                                   const void* initial) {
  if (!EnsureRunFolder()) return nullptr;
  int fd = open(RunObjectPath("section", name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return nullptr;
  }
  struct stat st {};
  // Growing only: a section that a process already maps keeps its contents.
  bool sized = fstat(fd, &st) == 0;
  if (sized && st.st_size == 0 && initial)
    sized = pwrite(fd, initial, size, 0) == static_cast<ssize_t>(size);
  else if (sized && static_cast<size_t>(st.st_size) < size)
    sized = ftruncate(fd, static_cast<off_t>(size)) == 0;
  void* data = sized ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  int err = errno;
  close(fd);
  if (data == MAP_FAILED) {
    SetLastError(Win32ErrorFromErrno(err));
    return nullptr;
  }
  std::unique_ptr<SharedSection> section(new SharedSection());
  section->data_ = data;
  section->size_ = size;
  return section;
}

SharedSection::~SharedSection() {
  if (data_) munmap(data_, size_);
}

}  // namespace kst::platform
