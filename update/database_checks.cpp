/*
 * Checks the structure and checksum of downloaded database files through a small reader that
 * bounds every read by the file size taken when the file is opened. The two structure checks find
 * 0xF4 markers, each followed by a little-endian 32-bit integer, and test the offsets and lengths
 * those integers give against the size. The definitions check streams the whole file in 1 MiB
 * blocks into DefinitionsChecksum. That type keeps a running 32-bit byte sum and the last 8 bytes
 * seen, so Add must get the bytes in file order and Matches is asked only after the last block.
 */
#include "update/database_checks.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/files.h"

namespace kst::update {
namespace {

constexpr uint8_t kMarker = 0xF4;

class Reader {
 public:
  explicit Reader(std::string_view path)
      : file_(platform::File::Open(path, platform::kGenericRead,
                                   platform::kShareRead | platform::kShareDelete,
                                   platform::Disposition::kOpenExisting)) {
    // When the size cannot be read the handle is dropped, so ok() turns false and every later
    // check fails at once.
    if (file_ && !file_->Size(&size_)) file_.reset();
  }
  bool ok() const { return file_ != nullptr; }
  uint64_t size() const { return size_; }

  // `n` bytes at `offset`, all inside the file.
  bool ReadAt(uint64_t offset, void* out, size_t n) {
    // The test is written as n > size_ - offset rather than offset + n > size_ so that a huge
    // offset cannot wrap around; with size 100, offset 98 and n 5, 5 > 2 fails.
    if (offset > size_ || n > size_ - offset) return false;
    size_t done = 0;
    return file_->Seek(static_cast<int64_t>(offset), platform::SeekFrom::kBegin) &&
           file_->Read(out, n, &done) && done == n;
  }
  // A marker byte and the little-endian 32-bit integer after it.
  bool MarkerAndInt(uint64_t offset, int32_t* value) {
    uint8_t b[5];
    if (!ReadAt(offset, b, sizeof(b)) || b[0] != kMarker) return false;
    *value =
        static_cast<int32_t>(static_cast<uint32_t>(b[1]) | static_cast<uint32_t>(b[2]) << 8 |
                             static_cast<uint32_t>(b[3]) << 16 | static_cast<uint32_t>(b[4]) << 24);
    return true;
  }
  platform::File& file() { return *file_; }

 private:
  std::unique_ptr<platform::File> file_;
  uint64_t size_ = 0;
};

}  // namespace

bool ThreatDatabaseStructureOk(std::string_view path) {
  Reader r(path);
  // The 1,024-byte minimum also keeps size - 69 from wrapping below zero in the next read.
  if (!r.ok() || r.size() < 1024) return false;
  const int64_t size = static_cast<int64_t>(r.size());
  int32_t body_offset = 0;
  int32_t body_length = 0;
  // The five bytes read at size - 69 end at size - 64, so the trailer marker always lies inside
  // the file.
  if (!r.MarkerAndInt(r.size() - 69, &body_offset)) return false;
  if (body_offset < 1 || body_offset >= size) return false;
  if (!r.MarkerAndInt(static_cast<uint64_t>(body_offset), &body_length)) return false;
  // The sum is formed in 64 bits so two large 32-bit values cannot overflow; for example, size
  // 2,000 with B = 100 needs L = 1,826, and any negative L fails.
  return int64_t{body_length} + body_offset + 74 == size;
}

bool WebDatabaseStructureOk(std::string_view path) {
  Reader r(path);
  int32_t body_length = 0;
  // A negative length is refused before it is widened, where it would turn into an enormous
  // offset.
  if (!r.ok() || !r.MarkerAndInt(0, &body_length) || body_length < 0) return false;
  uint8_t end_marker = 0;
  // ReadAt fails when 5 + n is at or past the end, so a body running off the file fails the check.
  return r.ReadAt(5 + static_cast<uint64_t>(body_length), &end_marker, 1) && end_marker == kMarker;
}

bool VerifyDefinitions(std::string_view path) {
  Reader r(path);
  if (!r.ok() || !r.file().Seek(0, platform::SeekFrom::kBegin)) return false;
  DefinitionsChecksum checksum;
  std::vector<char> block(1 << 20);
  for (uint64_t left = r.size(); left > 0;) {
    size_t done = 0;
    const size_t want = left < block.size() ? static_cast<size_t>(left) : block.size();
    // A read that returns no bytes while some remain means the file shrank; without the done == 0
    // test the loop would never end.
    if (!r.file().Read(block.data(), want, &done) || done == 0) return false;
    checksum.Add(block.data(), done);
    left -= done;
  }
  return checksum.Matches();
}

void DefinitionsChecksum::Add(const char* data, size_t size) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  uint32_t sum = 0;
  // Both this block sum and sum_ wrap modulo 2^32, so adding block sums gives the same total as
  // summing every byte at once.
  for (size_t i = 0; i < size; ++i) sum += bytes[i];
  sum_ += sum;
  size_ += size;
  // A block of 8 bytes or more supplies the whole tail by itself; a shorter one shifts the kept
  // bytes forward, so a tail of ABCDEFGH followed by the bytes xyz becomes DEFGHxyz.
  if (size >= sizeof(tail_)) {
    std::memcpy(tail_, bytes + size - sizeof(tail_), sizeof(tail_));
  } else {
    std::memmove(tail_, tail_ + size, sizeof(tail_) - size);
    std::memcpy(tail_ + sizeof(tail_) - size, bytes, size);
  }
}

bool DefinitionsChecksum::Matches() const {
  // With 8 bytes or fewer the tail has no body before it, so the file counts as bad.
  if (size_ <= sizeof(tail_)) return false;
  uint32_t body = sum_;
  // Subtracting the tail bytes, with wraparound, leaves the sum of every byte except the last 8.
  for (uint8_t b : tail_) body -= b;
  // The stored sum is the little-endian value in tail_[4..7]; tail_[0..3] are left out of the sum
  // but never compared.
  const uint32_t stored = static_cast<uint32_t>(tail_[4]) | static_cast<uint32_t>(tail_[5]) << 8 |
                          static_cast<uint32_t>(tail_[6]) << 16 |
                          static_cast<uint32_t>(tail_[7]) << 24;
  return body == stored;
}

}  // namespace kst::update
