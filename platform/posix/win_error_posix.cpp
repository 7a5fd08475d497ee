/*
 * Keeps a per-thread last-error code and turns POSIX errno values into Win32 error codes, with
 * several errno values sharing one code.
 */
#include <cerrno>

#include "platform/win_error.h"

namespace kst::platform {
namespace {
// Each thread starts at success and sees only its own setting.
thread_local uint32_t last_error = kErrorSuccess;
}

uint32_t GetLastError() { return last_error; }
void SetLastError(uint32_t code) { last_error = code; }

uint32_t Win32ErrorFromErrno(int err) {
  switch (err) {
    case 0: return kErrorSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kErrorAccessDenied;
    case EEXIST: return kErrorAlreadyExists;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case EBUSY:
    case ETXTBSY: return kErrorSharingViolation;
    // A directory where a file was expected reads as access denied.
    case EISDIR: return kErrorAccessDenied;
    case EXDEV: return kErrorNotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrorDiskFull;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case ENOMEM: return kErrorNotEnoughMemory;
    case ENAMETOOLONG: return kErrorFilenameExcedRange;
    case EINVAL: return kErrorInvalidParameter;
    case EBADF: return kErrorInvalidHandle;
    case ENOSYS:
    case EOPNOTSUPP: return kErrorNotSupported;
    case EAGAIN: return kErrorLockViolation;
    // Any errno value not listed maps to invalid function.
    default: return kErrorInvalidFunction;
  }
}

}  // namespace kst::platform
