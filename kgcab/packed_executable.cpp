/*
 * Reads a self-extracting executable through the table format of securefolder. Open finds the
 * table with ReadSfxTable through a positioned-read callback. It then parses the first piece as
 * the header file and remembers the second piece as the archive. OpenArchive reopens the file by
 * its stored path and restores the archive's scrambled tail with the password. It then hands the
 * range to ZipReader. Call Open successfully before the other methods, which rely on header_,
 * archive_ and path_.
 */
#include "kgcab/packed_executable.h"

#include <vector>

#include "platform/files.h"

namespace kst::kgcab {
namespace {

// The table holds the short names the builder gave its temporaries; a header
// file is a few kilobytes at most (a description typed into a dialog).
constexpr uint32_t kLargestHeaderFile = 1 << 20;

// Read and write sharing keeps other open handles on the file, including writers, from blocking
// this open.
std::unique_ptr<platform::File> OpenForReading(std::string_view path) {
  return platform::File::Open(path, platform::kGenericRead,
                              platform::kShareRead | platform::kShareWrite,
                              platform::Disposition::kOpenExisting);
}

// Loops because Read may return fewer bytes than asked; a read of zero fails, so a range past the
// end returns false rather than spinning.
bool ReadAt(platform::File& file, uint64_t offset, void* buffer, size_t size) {
  if (!file.Seek(static_cast<int64_t>(offset), platform::SeekFrom::kBegin)) return false;
  auto* out = static_cast<char*>(buffer);
  while (size > 0) {
    size_t got = 0;
    if (!file.Read(out, size, &got) || got == 0) return false;
    out += got;
    size -= got;
  }
  return true;
}

}  // namespace

PackedStatus PackedExecutable::Open(std::string_view path) {
  path_ = path;
  auto file = OpenForReading(path);
  uint64_t size = 0;
  // The table is found from the file's size.
  if (!file || !file->Size(&size)) return PackedStatus::kCannotRead;
  std::vector<securefolder::SfxPiece> pieces;
  const auto status = securefolder::ReadSfxTable(
      [&](uint64_t offset, void* buffer, size_t length) {
        return ReadAt(*file, offset, buffer, length);
      },
      size, &pieces);
  if (status == securefolder::SfxTableStatus::kNoPayload) return PackedStatus::kNoPayload;
  // The header file comes first, the archive second.
  if (status != securefolder::SfxTableStatus::kOk || pieces.size() < 2 ||
      pieces[0].length > kLargestHeaderFile) {
    return PackedStatus::kDamaged;
  }
  std::string bytes(pieces[0].length, '\0');
  if (!ReadAt(*file, pieces[0].offset, bytes.data(), bytes.size())) return PackedStatus::kDamaged;
  auto header = securefolder::ParseSfxHeader(bytes);
  if (!header) return PackedStatus::kDamaged;
  header_ = std::move(*header);
  // Pieces after the second are ignored.
  archive_ = pieces[1];
  return PackedStatus::kOk;
}

bool PackedExecutable::PasswordMatches(std::string_view password) const {
  return securefolder::SfxPasswordMatches(header_, password);
}

std::unique_ptr<platform::ZipReader> PackedExecutable::OpenArchive(
    std::string_view password) const {
  const uint64_t tail_size = securefolder::ScrambledTailLength(archive_.length);
  std::string tail(tail_size, '\0');
  auto file = OpenForReading(path_);
  // The tail is the last tail_size bytes of the archive; for example, offset 1000, length 5000 and
  // a tail of 64 would read from 5936.
  const uint64_t tail_at = archive_.offset + archive_.length - tail_size;
  if (!file || !ReadAt(*file, tail_at, tail.data(), tail.size())) return nullptr;
  // The tail is unscrambled in place; a wrong password gives wrong bytes, hence the precondition.
  securefolder::ScrambleTailBytes(password, tail.data(), tail.size());
  return platform::ZipReader::OpenPart(path_, archive_.offset, archive_.length, std::move(tail));
}

}  // namespace kst::kgcab
