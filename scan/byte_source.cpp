/*
 * Gives the loaders one positional read interface: MemorySource copies out of a string_view it
 * does not own, FileSource seeks and reads an open file, and ReadInt32 decodes through whichever
 * ReadAt the source has.
 */
#include "scan/byte_source.h"

#include <algorithm>
#include <cstring>

namespace kst::scan {

bool ByteSource::ReadInt32(uint64_t offset, int32_t* out) {
  uint8_t b[4];
  // Fewer than four bytes fails the whole read; otherwise b[0] is lowest, so 01 00 00 80 gives
  // 0x80000001, which is -2147483647.
  if (ReadAt(offset, b, 4) != 4) return false;
  *out =
      static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
  return true;
}

bool MemorySource::Size(uint64_t* size) {
  *size = bytes_.size();
  return true;
}

size_t MemorySource::ReadAt(uint64_t offset, void* buffer, size_t size) {
  if (offset >= bytes_.size()) return 0;
  // Clamped to what remains: 10 bytes asked at offset 95 of a 100-byte view copies 5.
  const size_t n = std::min<uint64_t>(size, bytes_.size() - offset);
  if (n > 0) std::memcpy(buffer, bytes_.data() + offset, n);
  return n;
}

bool FileSource::Size(uint64_t* size) { return file_->Size(size); }

size_t FileSource::ReadAt(uint64_t offset, void* buffer, size_t size) {
  if (!file_->Seek(static_cast<int64_t>(offset), platform::SeekFrom::kBegin)) return 0;
  size_t total = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (total < size) {
    size_t done = 0;
    // Read may return fewer bytes than asked, so the loop keeps going; a failed or empty read ends
    // it with what was gathered.
    if (!file_->Read(out + total, size - total, &done) || done == 0) break;
    total += done;
  }
  return total;
}

}  // namespace kst::scan
