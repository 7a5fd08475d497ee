/*
 * Maps Win32 error codes to the fixed English message texts that FormatMessage reports for them,
 * for the codes this platform sets. Each call builds a new std::string from a literal, so no state
 * is shared between callers. A code without a case gets a generic "Error N." text, so the function
 * gives text for any input.
 */
#include <cstdio>

#include "platform/win_error.h"

namespace kst::platform {

std::string SystemErrorMessage(uint32_t code) {
  // Each case uses the named constant rather than a number. Two constants that share a value would
  // make the switch fail to compile, so the cases stay distinct.
  switch (code) {
    case kErrorSuccess: return "The operation completed successfully.";
    case kErrorInvalidFunction: return "Incorrect function.";
    case kErrorFileNotFound: return "The system cannot find the file specified.";
    case kErrorPathNotFound: return "The system cannot find the path specified.";
    case kErrorTooManyOpenFiles: return "The system cannot open the file.";
    case kErrorAccessDenied: return "Access is denied.";
    case kErrorInvalidHandle: return "The handle is invalid.";
    case kErrorNotEnoughMemory:
      return "Not enough memory resources are available to process this command.";
    case kErrorInvalidData: return "The data is invalid.";
    case kErrorNoMoreFiles: return "There are no more files.";
    case kErrorBadLength: return "The program issued a command but the command length is incorrect.";
    case kErrorSharingViolation:
      return "The process cannot access the file because it is being used by another process.";
    case kErrorFileExists: return "The file exists.";
    case kErrorInvalidParameter: return "The parameter is incorrect.";
    case kErrorDiskFull: return "There is not enough space on the disk.";
    case kErrorCallNotImplemented: return "This function is not supported on this system.";
    case kErrorInsufficientBuffer: return "The data area passed to a system call is too small.";
    case kErrorInvalidName: return "The filename, directory name, or volume label syntax is incorrect.";
    case kErrorDirNotEmpty: return "The directory is not empty.";
    case kErrorBadPathname: return "The specified path is invalid.";
    case kErrorBusy: return "The requested resource is in use.";
    case kErrorAlreadyExists: return "Cannot create a file when that file already exists.";
    case kErrorFilenameExcedRange: return "The filename or extension is too long.";
    case kErrorNoMoreItems: return "No more data is available.";
    case kErrorKeyDeleted:
      return "Illegal operation attempted on a registry key that has been marked for deletion.";
    // The number is written in decimal with %u. Even the largest code, 4294967295, makes "Error
    // 4294967295.", which is 17 characters and fits the 32-byte buffer.
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "Error %u.", code);
      return text;
    }
  }
}

}  // namespace kst::platform
