// Random access to the bytes of a database, from an open file or from memory,
// so the loaders run the same code on disk and under the fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/files.h"

namespace kst::scan {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Total size; false when it cannot be told.
  virtual bool Size(uint64_t* size) = 0;
  // Reads up to `size` bytes at `offset`; returns how many were read (fewer
  // at the end, 0 past it or on failure).
  virtual size_t ReadAt(uint64_t offset, void* buffer, size_t size) = 0;

  // Little-endian signed 32-bit integer at `offset`.
  bool ReadInt32(uint64_t offset, int32_t* out);
  bool ReadByte(uint64_t offset, uint8_t* out) { return ReadAt(offset, out, 1) == 1; }
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  bool Size(uint64_t* size) override;
  size_t ReadAt(uint64_t offset, void* buffer, size_t size) override;

 private:
  std::string_view bytes_;
};

// Reads through an open file; does not own it.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(platform::File* file) : file_(file) {}
  bool Size(uint64_t* size) override;
  size_t ReadAt(uint64_t offset, void* buffer, size_t size) override;

 private:
  platform::File* file_;
};

}  // namespace kst::scan
