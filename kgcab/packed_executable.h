// An executable made by "Encrypt As *.exe", opened for extraction: its
// table, its header file and its archive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/zip.h"
#include "securefolder/sfx_format.h"

namespace kst::kgcab {

enum class PackedStatus {
  kOk,
  kCannotRead,  // the file cannot be opened (last error set)
  kNoPayload,   // no end marker: nothing was packed into it
  kDamaged,     // a marker, but the table, the header or the archive is not right
};

class PackedExecutable {
 public:
  // Reads the table and the header file of the executable at `path`.
  PackedStatus Open(std::string_view path);

  const securefolder::SfxHeader& header() const { return header_; }
  bool PasswordMatches(std::string_view password) const;
  uint64_t archive_length() const { return archive_.length; }
  // The archive with its scrambled tail restored with `password` (which must
  // match); nullptr when it is not a readable archive.
  std::unique_ptr<platform::ZipReader> OpenArchive(std::string_view password) const;

 private:
  std::string path_;
  securefolder::SfxHeader header_;
  securefolder::SfxPiece archive_;
};

}  // namespace kst::kgcab
