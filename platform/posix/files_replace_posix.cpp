// Replacing files whole: a temporary beside the target, flushed, renamed.
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

#include "platform/files.h"
#include "platform/name_case.h"
#include "platform/posix/files_host.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace files_host {
namespace {

// Temporary names take the shape ".~kst" plus 16 hex digits plus ".tmp", 25 characters in all,
// such as ".~kst00000000000000ff.tmp"; IsTemporaryFileName checks exactly this shape, so changing
// any of these three constants also changes which leftovers FindAbandonedTemporaries reports.
constexpr char kTempHead[] = ".~kst";
constexpr char kTempTail[] = ".tmp";
constexpr size_t kTempDigits = 16;
// Writeback of a long file starts every this many bytes, so the flush at the
// end waits only for the last stretch instead of the whole file.
constexpr uint64_t kWritebackStep = 8u << 20;

// "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives "."; the temporary then sits on the
// target's file system, which rename needs.
std::string ParentOf(const std::string& host) {
  const size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

// Takes 64 bits from getrandom without blocking; if that call falls short, it mixes the pid, the
// monotonic time and a counter that moves by a fixed step on each call, so two calls in the same
// nanosecond still differ.
std::string RandomDigits() {
  uint64_t value = 0;
  if (getrandom(&value, sizeof(value), GRND_NONBLOCK) != sizeof(value)) {
    // Unpredictable enough for uniqueness; O_EXCL settles any clash.
    static std::atomic<uint64_t> counter{0};
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    value = (static_cast<uint64_t>(getpid()) << 40) ^ (static_cast<uint64_t>(ts.tv_nsec) << 8) ^
            static_cast<uint64_t>(ts.tv_sec) ^ counter.fetch_add(0x9E3779B97F4A7C15ull);
  }
  char digits[kTempDigits + 1];
  // The format always yields kTempDigits lowercase digits: a value of 255 becomes
  // "00000000000000ff", and the buffer holds those 16 digits plus the terminator.
  std::snprintf(digits, sizeof(digits), "%016llx", static_cast<unsigned long long>(value));
  return digits;
}

std::string TempPath(const std::string& dir, std::string_view digits) {
  return JoinHost(dir, std::string(kTempHead) + std::string(digits) + kTempTail);
}

// A replaced file at least this long is released off the caller's thread:
// dropping its cached pages and freeing its blocks takes a noticeable while.
constexpr off_t kReleaseAsideSize = 16 << 20;

// A hold on the content the rename will drop, when that content is large;
// -1 otherwise. The hold defers the release until ReleaseAside.
int HoldLargeOldContent(const std::string& target) {
  // O_PATH needs no read permission; with O_NOFOLLOW a symlink is opened as the link itself, which
  // the S_ISREG test below then turns away.
  const int fd = open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  // Only a regular file with a single link and at least kReleaseAsideSize (16 MiB) is held; with
  // another link left, the rename frees no content.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
      st.st_size < kReleaseAsideSize) {
    close(fd);
    return -1;
  }
  return fd;
}

void ReleaseAside(int held) {
  if (held < 0) return;
  try {
    // The detached thread makes the last close, so the freeing happens off the caller's thread; if
    // no thread can be started, the close happens here so the descriptor is not leaked.
    std::thread([held] { close(held); }).detach();
  } catch (const std::system_error&) {
    close(held);
  }
}

// Flushing the folder makes a finished rename itself durable; on failure errno is left from the
// failing call, and Commit reads it.
bool SyncFolder(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

// Creates a new empty temporary in `dir`, open for reading and writing.
int CreateTemporary(const std::string& dir, std::string_view fixed_tag, std::string* path) {
  // Only a name clash (EEXIST) is retried, with fresh digits each time; any other error returns -1
  // at once with errno set. A fixed tag reuses one name and unlinks any leftover first, so a clash
  // then means another creator won the race.
  for (int attempt = 0; attempt < 16; ++attempt) {
    *path = TempPath(dir, fixed_tag.empty() ? RandomDigits() : std::string(fixed_tag));
    if (!fixed_tag.empty()) unlink(path->c_str());
    const int fd = open(path->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

// Abandon first drops any temporary from an earlier Begin. An ENOENT means the target's folder is
// missing and maps to kErrorPathNotFound, and temp_ is cleared so that a later Abandon unlinks
// nothing.
uint32_t HostReplacement::Begin(const std::string& target, std::string_view fixed_tag,
                                bool registered) {
  Abandon();
  target_ = target;
  const int fd = CreateTemporary(ParentOf(target), fixed_tag, &temp_);
  if (fd < 0) {
    const int err = errno;
    temp_.clear();
    return err == ENOENT ? kErrorPathNotFound : Win32ErrorFromErrno(err);
  }
  fd_ = fd;
  written_ = flushing_from_ = 0;
  registered_ = registered;
  struct stat st;
  // A registered temporary holds read and write and shares only reading, so other opens of ours
  // that ask to write or delete it meet a sharing violation.
  if (registered && fstat(fd_, &st) == 0) {
    // A recycled inode must not inherit the attributes of a deleted file.
    ForgetDosState(st);
    RegisterShare(fd_, st, kAccessRead | kAccessWrite, kShareRead);
  }
  return kErrorSuccess;
}

// Stops at the first error and returns it; the temporary gets random digits and takes no part in
// share registration.
uint32_t HostReplacement::WriteWhole(const std::string& target, std::string_view bytes,
                                     bool durable, bool replace) {
  HostReplacement file;
  uint32_t error = file.Begin(target, {}, false);
  if (!error) error = file.Write(bytes.data(), bytes.size());
  if (!error) error = file.Commit(durable, replace);
  return error;
}

// Short writes continue from where they stopped, and EINTR retries. With writes of 3, 3 and 3 MiB,
// the third brings the total to 9 MiB, at least kWritebackStep, so writeback starts for bytes 0 to
// 9 MiB and flushing_from_ becomes 9 MiB; sync_file_range only starts writeback, and durability
// still comes from fdatasync in Commit.
uint32_t HostReplacement::Write(const void* data, size_t size) {
  if (fd_ < 0) return kErrorInvalidHandle;
  const auto* p = static_cast<const char*>(data);
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(fd_, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Win32ErrorFromErrno(errno);
    done += static_cast<size_t>(n);
  }
  written_ += size;
  if (written_ - flushing_from_ >= kWritebackStep) {
    sync_file_range(fd_, static_cast<off_t>(flushing_from_),
                    static_cast<off_t>(written_ - flushing_from_), SYNC_FILE_RANGE_WRITE);
    flushing_from_ = written_;
  }
  return kErrorSuccess;
}

// fdatasync runs before the rename, so the target name never points at content that is not yet on
// disk. Without replace, RENAME_NOREPLACE turns an existing target into kErrorFileExists, and both
// temporary and descriptor remain for Abandon.
uint32_t HostReplacement::Commit(bool durable, bool replace) {
  if (fd_ < 0) return kErrorInvalidHandle;
  if (durable && fdatasync(fd_) != 0) return Win32ErrorFromErrno(errno);
  const int held = replace ? HoldLargeOldContent(target_) : -1;
  const int rc = replace ? rename(temp_.c_str(), target_.c_str())
                         : renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(),
                                     RENAME_NOREPLACE);
  if (rc != 0) {
    const int error = errno;
    // The rename failed, so the old content is still linked and closing the hold here frees
    // nothing.
    if (held >= 0) close(held);
    return error == EEXIST ? kErrorFileExists : Win32ErrorFromErrno(error);
  }
  ReleaseAside(held);
  close(fd_);
  fd_ = -1;
  // With temp_ cleared, a later Abandon cannot unlink the file that now carries the target's name;
  // a failed folder sync is still reported, though the rename has already happened.
  temp_.clear();
  if (durable && !SyncFolder(ParentOf(target_))) return Win32ErrorFromErrno(errno);
  return kErrorSuccess;
}

void HostReplacement::Abandon() {
  if (fd_ >= 0) {
    struct stat st;
    const bool known = fstat(fd_, &st) == 0;
    close(fd_);
    fd_ = -1;
    // DOS state is forgotten only after the unlink succeeds, and only for a temporary that Begin
    // registered.
    if (unlink(temp_.c_str()) == 0 && known && registered_) ForgetDosState(st);
  }
  temp_.clear();
}

}  // namespace files_host

using files_host::Fail;

// Exactly one path is in use: direct_fd for a special target written in place, otherwise
// replacement. windows marks paths that came through Begin, which turns on execute bits and the
// MoveFileEx checks at commit.
struct FileReplacement::Impl {
  files_host::HostReplacement replacement;
  std::string target;  // host path
  int direct_fd = -1;  // a special target written in place
  bool windows = false;
  ~Impl() {
    if (direct_fd >= 0) close(direct_fd);
  }
};

namespace {

// 0, or why `host` cannot be replaced now. `special` is set for an existing
// target that is neither a regular file nor a link.
uint32_t CheckTarget(const std::string& host, bool* special, struct stat* st, bool* exists) {
  *special = false;
  *exists = lstat(host.c_str(), st) == 0;
  // A missing target is fine because the rename creates it; any other lstat error is reported.
  // lstat also lets a symlink pass, and the rename then replaces the link, not what it points to.
  if (!*exists) return errno == ENOENT ? kErrorSuccess : Win32ErrorFromErrno(errno);
  if (S_ISDIR(st->st_mode)) return kErrorAccessDenied;
  *special = !S_ISREG(st->st_mode) && !S_ISLNK(st->st_mode);
  return kErrorSuccess;
}

// On Windows a program is a program by its name alone; here the host also
// needs the execute bits to start it.
bool IsProgramName(const std::string& host) {
  const size_t dot = host.rfind('.');
  // The dot must lie in the last component: "/a.exe/b" has a '/' after the dot and is no program.
  if (dot == std::string::npos || host.find('/', dot) != std::string::npos) return false;
  const std::string_view extension = std::string_view(host).substr(dot);
  return EqualNoCaseAscii(extension, ".exe") || EqualNoCaseAscii(extension, ".com");
}

// Execute bits wherever the new file is readable.
void MakeRunnable(int fd) {
  struct stat st;
  // Read bits shifted right by two become execute bits: mode 0644 gives 0444 >> 2 = 0111, so the
  // file ends up 0755.
  if (fstat(fd, &st) == 0) fchmod(fd, (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2));
}

}  // namespace

std::unique_ptr<FileReplacement> FileReplacement::Start(const std::string& host,
                                                        SpecialTarget how, bool windows) {
  auto impl = std::make_unique<Impl>();
  impl->target = host;
  impl->windows = windows;
  bool special = false, exists = false;
  struct stat st;
  if (uint32_t error = CheckTarget(host, &special, &st, &exists)) {
    SetLastError(error);
    return nullptr;
  }
  if (special) {
    if (how == SpecialTarget::kRefuse) {
      SetLastError(kErrorAccessDenied);
      return nullptr;
    }
    // Never created and never truncated: it is written as it stands.
    impl->direct_fd = open(host.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (impl->direct_fd < 0) {
      files_host::FailErrno(errno);
      return nullptr;
    }
  } else if (uint32_t error = impl->replacement.Begin(host)) {
    SetLastError(error);
    return nullptr;
  } else if (windows && IsProgramName(host)) {
    MakeRunnable(impl->replacement.fd());
  }
  std::unique_ptr<FileReplacement> replacement(new FileReplacement());
  replacement->impl_ = std::move(impl);
  return replacement;
}

std::unique_ptr<FileReplacement> FileReplacement::Begin(std::string_view target,
                                                        SpecialTarget special) {
  files_host::HostFile file;
  if (!files_host::Resolve(target, &file)) return nullptr;
  // A resolved path with no parts names nothing that can be replaced, and is refused.
  if (file.win.parts.empty()) {
    Fail(kErrorAccessDenied);
    return nullptr;
  }
  // A missing parent folder fails here, before any temporary is made.
  if (!file.exists && !file.parent_exists) {
    Fail(kErrorPathNotFound);
    return nullptr;
  }
  return Start(file.host, special, true);
}

std::unique_ptr<FileReplacement> FileReplacement::BeginOnHost(std::string_view host_target,
                                                              SpecialTarget special) {
  return Start(std::string(host_target), special, false);
}

FileReplacement::~FileReplacement() = default;

bool FileReplacement::Write(const void* data, size_t size) {
  if (impl_->direct_fd < 0) {
    const uint32_t error = impl_->replacement.Write(data, size);
    return error ? Fail(error) : true;
  }
  const auto* p = static_cast<const char*>(data);
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(impl_->direct_fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return files_host::FailErrno(errno);
    done += static_cast<size_t>(n);
  }
  return true;
}

// For a direct target, closing is the whole commit. Otherwise the target is checked again, since
// it may have become special, read-only or opened without delete sharing after Start.
bool FileReplacement::Commit(bool durable) {
  if (impl_->direct_fd >= 0) {
    const int fd = impl_->direct_fd;
    impl_->direct_fd = -1;
    return close(fd) == 0 ? true : files_host::FailErrno(errno);
  }
  bool special = false, exists = false;
  struct stat st;
  uint32_t error = CheckTarget(impl_->target, &special, &st, &exists);
  if (!error && special) error = kErrorAccessDenied;
  if (!error && exists && impl_->windows && S_ISREG(st.st_mode)) {
    // What MoveFileEx would refuse when replacing.
    if (files_host::IsReadOnlyMode(st)) {
      error = kErrorAccessDenied;
    } else {
      error = files_host::CheckShare(impl_->target, st, files_host::kAccessDelete);
    }
  }
  // Whatever a file replaces is only given up once the new content is safe.
  if (!error) error = impl_->replacement.Commit(durable || exists);
  if (error) return Fail(error);
  // Only an old file with no other link loses its DOS state; with other links the inode lives on
  // and keeps it. st comes from the lstat taken before the rename.
  if (exists && S_ISREG(st.st_mode) && st.st_nlink <= 1) files_host::ForgetDosState(st);
  return true;
}

void FileReplacement::Abandon() {
  impl_->replacement.Abandon();
  // Bytes already written to a special target stay there; only the descriptor is closed.
  if (impl_->direct_fd >= 0) {
    close(impl_->direct_fd);
    impl_->direct_fd = -1;
  }
}

std::string FileReplacement::TemporaryName() const {
  const std::string& temp = impl_->replacement.temp();
  // After Commit, or for a direct target, temp is empty: rfind gives npos, npos + 1 wraps to 0,
  // and the result is empty.
  return temp.substr(temp.rfind('/') + 1);
}

bool IsTemporaryFileName(std::string_view name) {
  // sizeof counts the terminator, hence the minus one: a head of 5 and a tail of 4 plus 16 digits
  // give 25.
  const size_t head = sizeof(files_host::kTempHead) - 1;
  const size_t tail = sizeof(files_host::kTempTail) - 1;
  if (name.size() != head + files_host::kTempDigits + tail) return false;
  if (!EqualNoCaseAscii(name.substr(0, head), files_host::kTempHead) ||
      !EqualNoCaseAscii(name.substr(name.size() - tail), files_host::kTempTail)) {
    return false;
  }
  for (char c : name.substr(head, files_host::kTempDigits)) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

namespace {

// `folder` with one "\" before a name.
std::string FolderPrefix(std::string_view folder) {
  std::string path = FullPathName(folder);
  // "C:\x" becomes "C:\x\"; a path that already ends in "\" is not doubled, and an empty result
  // from FullPathName stays empty.
  if (!path.empty() && path.back() != '\\') path.push_back('\\');
  return path;
}

}  // namespace

std::vector<std::string> FindAbandonedTemporaries(std::string_view folder) {
  std::vector<std::string> found;
  files_host::HostFile dir;
  std::vector<std::string> names;
  if (!files_host::Resolve(folder, &dir) || !dir.is_dir() ||
      !files_host::ListFolder(dir.host, &names)) {
    return found;
  }
  const std::string prefix = FolderPrefix(folder);
  for (const std::string& name : names) {
    if (!IsTemporaryFileName(name)) continue;
    struct stat st;
    const std::string host = files_host::JoinHost(dir.host, name);
    // lstat keeps symlinks and other non-regular entries out, even when their names match.
    if (lstat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // A temporary that some open still holds, such as a registered one in progress, is skipped;
    // results are full Windows paths.
    if (!IsFileInUse(prefix + name)) found.push_back(prefix + name);
  }
  return found;
}

std::string MoveToTemporaryName(std::string_view path) {
  files_host::HostFile file;
  if (!files_host::Resolve(path, &file)) return "";
  if (!file.exists) {
    Fail(file.MissingError());
    return "";
  }
  if (file.is_dir() || file.win.parts.empty()) {
    Fail(kErrorAccessDenied);
    return "";
  }
  // The move is refused as a delete would be when an open of ours denies delete sharing.
  if (uint32_t error = files_host::CheckShare(file.host, file.st, files_host::kAccessDelete)) {
    Fail(error);
    return "";
  }
  // Owning the name first (created exclusively) makes the rename race-free.
  std::string temp;
  const int fd = files_host::CreateTemporary(files_host::ParentOf(file.host), {}, &temp);
  if (fd < 0) {
    files_host::FailErrno(errno);
    return "";
  }
  close(fd);
  // rename puts the file over the empty placeholder just created; if the rename fails, the
  // placeholder is removed.
  if (rename(file.host.c_str(), temp.c_str()) != 0) {
    files_host::FailErrno(errno);
    unlink(temp.c_str());
    return "";
  }
  SetLastError(kErrorSuccess);
  const std::string full = FullPathName(path);
  // Returns the Windows folder of the original path joined with the temporary's name; on failure,
  // "" with the last error set.
  return full.substr(0, full.rfind('\\') + 1) + temp.substr(temp.rfind('/') + 1);
}

}  // namespace kst::platform
