// A whole file in memory, read in one go: definitions files and the files
// whose signature is taken are at most a few tens of megabytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace kst::qsscan {

class FileBytes {
 public:
  std::string_view view() const { return {data_.get(), size_}; }

  // Reads the file opened with the given share mode. nullopt when it cannot
  // be opened or read, or holds more than `max_size` bytes. A file that
  // shrinks while it is read yields what it still held.
  static std::optional<FileBytes> Read(std::string_view path, uint32_t share, uint64_t max_size);

 private:
  // Not value-initialised: clearing 10 MiB before overwriting it is
  // measurable on every scanned file.
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
};

}  // namespace kst::qsscan
