/*
 * Encodes and decodes the byte layouts of the self-extracting executable: the header file with the
 * password digest and description, the archive's scrambled tail, and the piece table with its end
 * marker. Encoders build little-endian strings in memory. ReadSfxTable checks the marker, count
 * and bounds, pulling bytes through the caller's ReadAt and walking records backwards from the
 * marker.
 */
#include "securefolder/sfx_format.h"

#include <cstring>

#include "securefolder/cipher_keys.h"
#include "securefolder/md5_hex.h"
#include "securefolder/rc4.h"

namespace kst::securefolder {
namespace {

// Least significant byte first: 0x01020304 is appended as 04 03 02 01, the order GetU32 expects.
void PutU32(std::string* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t GetU32(const void* bytes) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool ReadU32(const ReadAt& read, uint64_t offset, uint32_t* value) {
  unsigned char bytes[4];
  if (!read(offset, bytes, sizeof(bytes))) return false;
  *value = GetU32(bytes);
  return true;
}

}  // namespace

std::string SfxPasswordDigest(std::string_view password) {
  std::string text = SfxSalt1();
  text.append(password);
  text.append(SfxSalt2());
  return Md5Hex(text);
}

// Layout: magic1 at 0, magic2 at 4, the 32 digest characters at 8, the description length at 40
// and the description from 44.
std::string EncodeSfxHeader(std::string_view password, std::string_view description) {
  std::string bytes;
  bytes.reserve(kSfxHeaderFixedSize + description.size());
  PutU32(&bytes, kSfxHeaderMagic1);
  PutU32(&bytes, kSfxHeaderMagic2);
  bytes.append(SfxPasswordDigest(password), 0, kSfxDigestSize);
  PutU32(&bytes, static_cast<uint32_t>(description.size()));
  bytes.append(description);
  return bytes;
}

std::optional<SfxHeader> ParseSfxHeader(std::string_view bytes) {
  if (bytes.size() < kSfxHeaderFixedSize) return std::nullopt;
  if (GetU32(bytes.data()) != kSfxHeaderMagic1 || GetU32(bytes.data() + 4) != kSfxHeaderMagic2)
    return std::nullopt;
  // The size test above keeps this subtraction from wrapping; a 10-byte description needs at least
  // 54 bytes. Bytes after the description are ignored.
  const uint32_t length = GetU32(bytes.data() + 40);
  if (length > bytes.size() - kSfxHeaderFixedSize) return std::nullopt;
  SfxHeader header;
  header.digest.assign(bytes.substr(8, kSfxDigestSize));
  header.description.assign(bytes.substr(kSfxHeaderFixedSize, length));
  return header;
}

bool SfxPasswordMatches(const SfxHeader& header, std::string_view password) {
  return header.digest == SfxPasswordDigest(password);
}

// Worked: 2600 bytes gives 552, the part past the last full block; 2048 gives 1024, so an exact
// multiple still has a scrambled tail.
uint64_t ScrambledTailLength(uint64_t archive_size) {
  if (archive_size == 0) return 0;
  const uint64_t rest = archive_size % kSfxTailBlock;
  return rest == 0 ? kSfxTailBlock : rest;
}

void ScrambleTailBytes(std::string_view password, void* tail, size_t size) {
  // The key text is the password followed by the fixed tail key; its first
  // 128 bytes key the stream.
  std::string text(password);
  text.append(SfxTailKey());
  // RC4 is symmetric, so the same call with the same password restores what it scrambled.
  Rc4 stream(Rc4KeyFromText(text));
  stream.Apply(tail, size);
}

// Each record ends with its name length so that a reader starting at the marker finds the name
// before it; the count follows the last record.
std::string EncodeSfxTable(const std::vector<SfxPiece>& pieces) {
  std::string table;
  for (const SfxPiece& piece : pieces) {
    PutU32(&table, piece.offset);
    PutU32(&table, piece.length);
    table.append(piece.name);
    PutU32(&table, static_cast<uint32_t>(piece.name.size()));
  }
  PutU32(&table, static_cast<uint32_t>(pieces.size()));
  table.append(kSfxEndMarker, kSfxEndMarkerSize);
  return table;
}

SfxTableStatus ReadSfxTable(const ReadAt& read, uint64_t file_size, std::vector<SfxPiece>* pieces) {
  // Cleared first, so every failing return leaves no pieces; found is moved in only after all
  // checks pass.
  pieces->clear();
  constexpr uint64_t kTrailer = 4 + kSfxEndMarkerSize;
  if (file_size < kTrailer) return SfxTableStatus::kNoPayload;
  char marker[kSfxEndMarkerSize];
  if (!read(file_size - kSfxEndMarkerSize, marker, sizeof(marker)) ||
      std::memcmp(marker, kSfxEndMarker, kSfxEndMarkerSize) != 0) {
    return SfxTableStatus::kNoPayload;
  }
  uint32_t count = 0;
  if (!ReadU32(read, file_size - kTrailer, &count) || count == 0 || count > kSfxMaxFiles)
    return SfxTableStatus::kDamaged;
  // Each record is parsed from its end: name length, name, length, offset.
  std::vector<SfxPiece> found(count);
  uint64_t end = file_size - kTrailer;
  for (uint32_t i = count; i-- > 0;) {
    SfxPiece& piece = found[i];
    uint32_t name_size = 0;
    if (end < 12 || !ReadU32(read, end - 4, &name_size) || name_size > kSfxMaxNameSize ||
        end - 12 < name_size) {
      return SfxTableStatus::kDamaged;
    }
    // Example: a record named "ab" is 14 bytes; with end at E the name length sits at E-4, the
    // name at E-6, length at E-10, offset at E-14, which becomes the next end. The end-12 test
    // keeps these positions from going below zero.
    const uint64_t name_at = end - 4 - name_size;
    piece.name.resize(name_size);
    if ((name_size > 0 && !read(name_at, piece.name.data(), name_size)) ||
        !ReadU32(read, name_at - 4, &piece.length) || !ReadU32(read, name_at - 8, &piece.offset)) {
      return SfxTableStatus::kDamaged;
    }
    end = name_at - 8;
  }
  // `end` is now where the table starts: every piece lies before it.
  for (const SfxPiece& piece : found) {
    // Summed in 64 bits so a large offset plus length cannot wrap and slip under the check.
    if (static_cast<uint64_t>(piece.offset) + piece.length > end) return SfxTableStatus::kDamaged;
  }
  *pieces = std::move(found);
  return SfxTableStatus::kOk;
}

}  // namespace kst::securefolder
