// CreateFile and the file handle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/files.h"
#include "platform/posix/files_host.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace files_host {

bool OpenHostFile(std::string_view path, uint32_t access, uint32_t share, Disposition disposition,
                  uint32_t attributes, bool append, OpenedFile* out) {
  // The range check relies on kCreateNew and kTruncateExisting being the lowest and highest
  // Disposition values.
  if (disposition < Disposition::kCreateNew || disposition > Disposition::kTruncateExisting) {
    return Fail(kErrorInvalidParameter);
  }
  // bits is the host-side access mask used by the checks below and later by the handle's Read and
  // Write tests.
  uint32_t bits = AccessBits(access);
  bool truncates =
      disposition == Disposition::kCreateAlways || disposition == Disposition::kTruncateExisting;
  // Truncating an existing file needs write access asked for up front.
  if (disposition == Disposition::kTruncateExisting && !(bits & kAccessWrite)) {
    return Fail(kErrorInvalidParameter);
  }
  HostFile file;
  if (!Resolve(path, &file)) return false;
  // parts is empty only for a path naming a drive itself, which cannot be opened as a file.
  if (file.win.parts.empty()) return Fail(kErrorAccessDenied);  // a drive root
  if (file.exists) {
    // Pipes, sockets and device nodes are no files a Windows drive holds;
    // opening a pipe would also wait for a writer.
    if (!S_ISREG(file.st.st_mode)) return Fail(kErrorAccessDenied);
    if (disposition == Disposition::kCreateNew) return Fail(kErrorFileExists);
    // Root ignores permission bits; read-only must hold for it too.
    if (((bits & kAccessWrite) || truncates) && IsReadOnlyMode(file.st)) {
      return Fail(kErrorAccessDenied);
    }
    if (disposition == Disposition::kCreateAlways) {
      // Replacing a file that has hidden or system set needs the caller to pass those same
      // attributes; e.g. a hidden target with attributes lacking kAttrHidden is denied.
      uint32_t held = ReadDosState(file.host, file.st).hidden_system;
      if (held & ~attributes) return Fail(kErrorAccessDenied);
    }
  } else {
    // A missing file whose folder is missing too is a path error, not a file error.
    if (!file.parent_exists) return Fail(kErrorPathNotFound);
    if (disposition == Disposition::kOpenExisting ||
        disposition == Disposition::kTruncateExisting) {
      return Fail(kErrorFileNotFound);
    }
  }

  // O_NONBLOCK: a pipe put in the file's place since the look above must
  // not block the open; it is refused below.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (append ? O_APPEND : 0);
  // Create-new adds O_CREAT|O_EXCL, create-always and open-always add O_CREAT, and the other
  // dispositions open only what exists; truncation is left to ftruncate below, after the share
  // check, so a refused share leaves the data as it was.
  if (disposition == Disposition::kCreateNew) flags |= O_CREAT | O_EXCL;
  if (disposition == Disposition::kCreateAlways || disposition == Disposition::kOpenAlways) {
    flags |= O_CREAT;
  }
  // An exclusive open of an existing file also fails while any other process
  // holds it. Racing exclusive openers of ours must not see each other's
  // descriptor in that look: each opens only once it holds the file's guard.
  const bool exclusive_existing = share == 0 && bits != 0 && file.exists;
  std::optional<ShareGuard> guard;
  // The guard stays held until this function returns, across the open, the share registration and
  // the other-process check.
  if (exclusive_existing) guard.emplace(file.st);
  // Share registration needs a readable descriptor, so writers read too when
  // the host lets them.
  int fd = open(file.host.c_str(), flags | ((bits & kAccessWrite) ? O_RDWR : O_RDONLY), 0666);
  // A write-only request whose read-write open is refused is tried again as write-only.
  if (fd < 0 && errno == EACCES && (bits & kAccessWrite) && !(bits & kAccessRead)) {
    fd = open(file.host.c_str(), flags | O_WRONLY, 0666);
  }
  if (fd < 0) {
    int err = errno;
    if (err == EEXIST) return Fail(kErrorFileExists);
    // ENOENT for a file seen as existing means it went away between the look and the open.
    if (err == ENOENT) return Fail(file.exists ? kErrorFileNotFound : file.MissingError());
    return FailErrno(err);
  }
  // created follows the earlier look, not the open itself.
  bool created = !file.exists;
  struct stat st;
  // The descriptor is checked again since the path may have changed after Resolve; anything not a
  // regular file is closed and refused.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Fail(kErrorAccessDenied);
  }
  // With the open done, later reads and writes on the descriptor block as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  uint32_t share_error = RegisterShare(fd, st, bits, share, guard.has_value());
  if (!share_error && exclusive_existing && !created && HeldByOtherProcess(st)) {
    share_error = kErrorSharingViolation;
  }
  if (uint32_t err = share_error) {
    close(fd);
    // Of the files created here, only one made by create-new is removed again on a share refusal.
    if (created && disposition == Disposition::kCreateNew) unlink(file.host.c_str());
    return Fail(err);
  }
  // Only a file that existed before is truncated, and only once sharing is settled.
  if (truncates && !created && ftruncate(fd, 0) != 0) {
    int err = errno;
    close(fd);
    return FailErrno(err);
  }
  // A new file, or one replaced by create-always, takes its attributes from the call; for a new
  // inode any stale fallback state is dropped first, and read-only removes every write bit from
  // the mode.
  if (created || disposition == Disposition::kCreateAlways) {
    if (created) ForgetDosState(st);
    fstat(fd, &st);
    DosState state;
    state.hidden_system = attributes & (kAttrHidden | kAttrSystem);
    // For a new file nothing is written unless hidden or system is asked for; a replaced file
    // always has its state rewritten, which clears bits the caller did not pass.
    if (state.hidden_system || !created) WriteDosState(file.host, st, state);
    if (attributes & kAttrReadOnly) fchmod(fd, st.st_mode & 07555);
  }
  out->fd = fd;
  out->access = bits;
  // Create-always and open-always on an existing file succeed yet leave kErrorAlreadyExists as the
  // last error, as CreateFile does.
  SetLastError(!created && (disposition == Disposition::kCreateAlways ||
                            disposition == Disposition::kOpenAlways)
                   ? kErrorAlreadyExists
                   : kErrorSuccess);
  return true;
}

}  // namespace files_host

namespace {
// The error reported when lseek refuses a position with EINVAL.
constexpr uint32_t kErrorNegativeSeek = 131;
}

// fd is -1 once closed; access holds the bits that Read, Write, SetEndOfFile and Flush check.
struct File::Impl {
  int fd = -1;
  uint32_t access = 0;
};

std::unique_ptr<File> File::Open(std::string_view path, uint32_t access, uint32_t share,
                                 Disposition disposition, uint32_t attributes) {
  files_host::OpenedFile opened;
  if (!files_host::OpenHostFile(path, access, share, disposition, attributes, false, &opened)) {
    return nullptr;
  }
  // A File is built only after a successful open, so a null result always comes with the last
  // error set.
  std::unique_ptr<File> file(new File());
  file->impl_ = std::make_unique<Impl>();
  file->impl_->fd = opened.fd;
  file->impl_->access = opened.access;
  return file;
}

File::~File() { Close(); }

// Resetting fd to -1 makes a second call, or the destructor after an explicit Close, do nothing.
void File::Close() {
  if (impl_ && impl_->fd >= 0) {
    close(impl_->fd);
    impl_->fd = -1;
  }
}

// Reads until size bytes arrive or the file ends, so true with a short count means end of file;
// EINTR retries, and on an error done keeps what was read before it.
bool File::Read(void* buffer, size_t size, size_t* done) {
  *done = 0;
  if (!impl_ || impl_->fd < 0) return files_host::Fail(kErrorInvalidHandle);
  if (!(impl_->access & files_host::kAccessRead)) return files_host::Fail(kErrorAccessDenied);
  auto* p = static_cast<char*>(buffer);
  while (*done < size) {
    ssize_t n = read(impl_->fd, p + *done, size - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return files_host::FailErrno(errno);
    if (n == 0) break;
    *done += static_cast<size_t>(n);
  }
  return true;
}

// Loops until every byte is written, retrying after EINTR; on an error done counts the bytes
// already written.
bool File::Write(const void* buffer, size_t size, size_t* done) {
  *done = 0;
  if (!impl_ || impl_->fd < 0) return files_host::Fail(kErrorInvalidHandle);
  if (!(impl_->access & files_host::kAccessWrite)) return files_host::Fail(kErrorAccessDenied);
  const auto* p = static_cast<const char*>(buffer);
  while (*done < size) {
    ssize_t n = write(impl_->fd, p + *done, size - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return files_host::FailErrno(errno);
    *done += static_cast<size_t>(n);
  }
  return true;
}

bool File::Seek(int64_t offset, SeekFrom from, uint64_t* position) {
  if (!impl_ || impl_->fd < 0) return files_host::Fail(kErrorInvalidHandle);
  int whence = from == SeekFrom::kBegin     ? SEEK_SET
               : from == SeekFrom::kCurrent ? SEEK_CUR
                                            : SEEK_END;
  // Negative offsets pass through; a position before the start gives EINVAL, reported as
  // kErrorNegativeSeek.
  off_t pos = lseek(impl_->fd, static_cast<off_t>(offset), whence);
  if (pos < 0)
    return files_host::Fail(errno == EINVAL ? kErrorNegativeSeek : Win32ErrorFromErrno(errno));
  if (position) *position = static_cast<uint64_t>(pos);
  return true;
}

bool File::Size(uint64_t* size) {
  if (!impl_ || impl_->fd < 0) return files_host::Fail(kErrorInvalidHandle);
  struct stat st;
  if (fstat(impl_->fd, &st) != 0) return files_host::FailErrno(errno);
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

// Cuts or extends the file at the current position, which itself does not move.
bool File::SetEndOfFile() {
  if (!impl_ || impl_->fd < 0) return files_host::Fail(kErrorInvalidHandle);
  if (!(impl_->access & files_host::kAccessWrite)) return files_host::Fail(kErrorAccessDenied);
  off_t pos = lseek(impl_->fd, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(impl_->fd, pos) != 0) return files_host::FailErrno(errno);
  return true;
}

// fsync pushes data and metadata to the device; handles without write access are refused first.
bool File::Flush() {
  if (!impl_ || impl_->fd < 0) return files_host::Fail(kErrorInvalidHandle);
  if (!(impl_->access & files_host::kAccessWrite)) return files_host::Fail(kErrorAccessDenied);
  if (fsync(impl_->fd) != 0) return files_host::FailErrno(errno);
  return true;
}

}  // namespace kst::platform
