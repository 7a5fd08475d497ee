// The layout of a self-extracting encrypted executable, shared by the
// builder in the main program and by the extractor kgcab.exe:
//
//   the extractor program, copied byte for byte
//   the appended files, in the order added (the header file, the archive)
//   per appended file: offset u32, length u32, name bytes, name length u32
//   the number of appended files u32
//   the end marker "!QXRN_SFX!"
//
// Integers are little-endian. The table is read backwards from the marker.
// Everything here works on bytes in memory; file access is the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kst::securefolder {

// --- The header file (the first appended file) ---

inline constexpr uint32_t kSfxHeaderMagic1 = 532;
inline constexpr uint32_t kSfxHeaderMagic2 = 6662;
inline constexpr size_t kSfxDigestSize = 32;
// The two magic words, the digest and the description length.
inline constexpr size_t kSfxHeaderFixedSize = 44;

// The 32 lower-case hex digits that prove a password.
std::string SfxPasswordDigest(std::string_view password);

// The header file's bytes for `password` and `description`.
std::string EncodeSfxHeader(std::string_view password, std::string_view description);

struct SfxHeader {
  std::string digest;  // 32 hex digits
  std::string description;
};

// The header in `bytes`; nullopt when the magic words differ or the bytes are
// shorter than the header claims.
std::optional<SfxHeader> ParseSfxHeader(std::string_view bytes);

bool SfxPasswordMatches(const SfxHeader& header, std::string_view password);

// --- The archive's scrambled tail ---

inline constexpr uint64_t kSfxTailBlock = 1024;

// How many bytes at the end of an archive of `archive_size` bytes are
// scrambled: the size modulo 1024, or 1024 for a multiple of 1024 (0 for an
// empty archive).
uint64_t ScrambledTailLength(uint64_t archive_size);

// Scrambles or restores (the same operation) `size` tail bytes in place with
// the key made from `password`.
void ScrambleTailBytes(std::string_view password, void* tail, size_t size);

// --- The table and the end marker ---

inline constexpr char kSfxEndMarker[] = "!QXRN_SFX!";
inline constexpr size_t kSfxEndMarkerSize = sizeof(kSfxEndMarker) - 1;
inline constexpr size_t kSfxMaxFiles = 256;
// Longest appended file name accepted when reading (names are the short
// temporary names the builder gives them).
inline constexpr size_t kSfxMaxNameSize = 1024;

struct SfxPiece {
  uint32_t offset = 0;  // absolute position of its first byte in the executable
  uint32_t length = 0;
  std::string name;     // file name without folder
};

// The table, count and end marker for `pieces`, in order.
std::string EncodeSfxTable(const std::vector<SfxPiece>& pieces);

enum class SfxTableStatus {
  kOk,
  kNoPayload,  // no end marker: a file that carries nothing (the bare extractor)
  kDamaged,    // a marker, but a table that cannot be right
};

// Reads `size` bytes at `offset` of the executable into `buffer`; false when
// they cannot all be read.
using ReadAt = std::function<bool(uint64_t offset, void* buffer, size_t size)>;

// The appended files of an executable of `file_size` bytes, in the order they
// were added. Every piece lies before the table; a count of 0 or above 256, a
// name that runs past the table's start or a piece that overlaps the table is
// kDamaged.
SfxTableStatus ReadSfxTable(const ReadAt& read, uint64_t file_size, std::vector<SfxPiece>* pieces);

}  // namespace kst::securefolder
