// The C-runtime stream modes over CreateFile, so streams take part in the
// share modes like the runtime's own fopen (which shares read and write).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/posix/files_host.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

// The errno the runtime reports for a Win32 error.
int ErrnoFor(uint32_t code) {
  // Sharing violations report as EACCES just like access denied, and any code not listed here
  // becomes EINVAL.
  switch (code) {
    case kErrorFileNotFound:
    case kErrorPathNotFound:
      return ENOENT;
    case kErrorAccessDenied:
    case kErrorSharingViolation:
      return EACCES;
    case kErrorFileExists:
    case kErrorAlreadyExists:
      return EEXIST;
    case kErrorFilenameExcedRange:
      return ENAMETOOLONG;
    case kErrorTooManyOpenFiles:
      return EMFILE;
    default:
      return EINVAL;
  }
}

// Sets both the Win32 last error and errno, so callers of either convention see the failure, and
// yields null so a caller can return it directly.
std::FILE* FailStream(uint32_t code) {
  SetLastError(code);
  errno = ErrnoFor(code);
  return nullptr;
}

}  // namespace

std::FILE* OpenStream(std::string_view path, const char* mode) {
  // Only the first character picks the mode, and a '+' anywhere adds the other direction: "rb+"
  // opens for read and write and requires the file to exist.
  if (!mode || !std::strchr("rwa", mode[0])) return FailStream(kErrorInvalidParameter);
  bool plus = std::strchr(mode, '+') != nullptr;
  uint32_t access = 0;
  Disposition disposition = Disposition::kOpenExisting;
  switch (mode[0]) {
    case 'r':
      access = kGenericRead | (plus ? kGenericWrite : 0);
      disposition = Disposition::kOpenExisting;
      break;
    case 'w':
      access = kGenericWrite | (plus ? kGenericRead : 0);
      disposition = Disposition::kCreateAlways;
      break;
    // Append mode: the file is created if missing, and the final flag to OpenHostFile is true only
    // here.
    default:
      access = kGenericWrite | (plus ? kGenericRead : 0);
      disposition = Disposition::kOpenAlways;
      break;
  }
  files_host::OpenedFile opened;
  if (!files_host::OpenHostFile(path, access, kShareRead | kShareWrite, disposition, 0,
                                mode[0] == 'a', &opened)) {
    return FailStream(GetLastError());
  }
  // Any letters beyond the direction and '+' (such as 'b') are dropped; fdopen never truncates, so
  // the emptying for "w" comes from kCreateAlways above.
  const char* host_mode = mode[0] == 'r'   ? (plus ? "r+" : "r")
                          : mode[0] == 'w' ? (plus ? "w+" : "w")
                                           : (plus ? "a+" : "a");
  std::FILE* stream = fdopen(opened.fd, host_mode);
  if (!stream) {
    // Kept before close, which may change errno.
    int err = errno;
    close(opened.fd);
    return FailStream(Win32ErrorFromErrno(err));
  }
  SetLastError(kErrorSuccess);
  return stream;
}

bool FlushStreamToDisk(std::FILE* stream) {
  if (!stream) return files_host::Fail(kErrorInvalidHandle);
  // fflush moves the runtime buffer into the descriptor first; fsync then pushes that descriptor's
  // data to disk.
  if (std::fflush(stream) != 0 || fsync(fileno(stream)) != 0) return files_host::FailErrno(errno);
  return true;
}

bool FlushVolume(std::string_view path) {
  files_host::HostFile file;
  if (!files_host::Resolve(path, &file)) return false;
  std::string host = file.host;
  // The nearest folder that exists stands for the volume.
  while (host.size() > 1 && access(host.c_str(), F_OK) != 0) {
    const size_t slash = host.rfind('/');
    host.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
  }
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return files_host::FailErrno(errno);
  // syncfs flushes the whole file system holding the descriptor; errno is saved before close can
  // change it.
  const bool ok = syncfs(fd) == 0;
  const int error = errno;
  close(fd);
  return ok ? true : files_host::FailErrno(error);
}

}  // namespace kst::platform
