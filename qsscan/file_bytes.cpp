/*
 * Reads a whole file into a heap buffer owned by FileBytes, using the share mode and size cap the
 * caller gives.
 */
#include "qsscan/file_bytes.h"

#include <new>

#include "platform/files.h"

namespace kst::qsscan {

std::optional<FileBytes> FileBytes::Read(std::string_view path, uint32_t share, uint64_t max_size) {
  auto file = platform::File::Open(path, platform::kGenericRead, share,
                                   platform::Disposition::kOpenExisting);
  uint64_t size = 0;
  if (!file || !file->Size(&size) || size > max_size) return std::nullopt;
  FileBytes bytes;
  // A file too large for memory is a read failure, not an exception.
  if (size > SIZE_MAX) return std::nullopt;
  // At least one byte is allocated, so a zero-byte file still gets a buffer; nothrow turns a
  // failed allocation into nullopt.
  bytes.data_.reset(new (std::nothrow) char[size == 0 ? 1 : static_cast<size_t>(size)]);
  if (!bytes.data_) return std::nullopt;
  while (bytes.size_ < size) {
    size_t done = 0;
    if (!file->Read(bytes.data_.get() + bytes.size_, size - bytes.size_, &done)) {
      return std::nullopt;
    }
    if (done == 0) break;
    bytes.size_ += done;
  }
  return bytes;
}

}  // namespace kst::qsscan
