/*
 * Writes the header file and scrambles an archive's tail, the file steps that sfx_format leaves to
 * its caller. Both work on temporary files that PackSfx later shreds.
 */
#include "securefolder/sfx_pieces.h"

#include <memory>
#include <vector>

#include "core/paths.h"
#include "platform/files.h"
#include "securefolder/sfx_format.h"

namespace kst::securefolder {

std::string WriteSfxHeaderFile(std::string_view password, std::string_view description) {
  const std::string folder = platform::GetTempPath();
  if (folder.empty() || !core::MakePath(folder)) return "";
  const std::string path = platform::GetTempFileName(folder, "kst", 0);
  if (path.empty()) return "";
  const std::string bytes = EncodeSfxHeader(password, description);
  auto file = platform::File::Open(path, platform::kGenericWrite, 0,
                                   platform::Disposition::kCreateAlways);
  size_t done = 0;
  // A short write counts as failure; the partial file is deleted and "" returned, so callers only
  // get complete headers.
  const bool written = file && file->Write(bytes.data(), bytes.size(), &done) && done == bytes.size();
  if (file) file->Close();
  if (!written) {
    platform::DeleteFile(path);
    return "";
  }
  return path;
}

bool ScrambleArchiveTail(std::string_view path, std::string_view password) {
  platform::FileInfo info;
  // A file whose size is unknown or 0 is left as it is and reported as done.
  if (!platform::GetFileInfo(path, &info) || info.size == 0) return true;
  const uint64_t tail = ScrambledTailLength(info.size);
  auto file = platform::File::Open(path, platform::kGenericRead | platform::kGenericWrite, 0,
                                   platform::Disposition::kOpenExisting);
  if (!file) return false;
  std::vector<char> bytes(tail);
  // Worked: an archive of 2600 bytes scrambles 552 bytes from offset 2048, read, scrambled in
  // memory and written back over the same place.
  const auto at = static_cast<int64_t>(info.size - tail);
  size_t done = 0;
  if (!file->Seek(at, platform::SeekFrom::kBegin) || !file->Read(bytes.data(), tail, &done) ||
      done != tail) {
    return false;
  }
  ScrambleTailBytes(password, bytes.data(), bytes.size());
  return file->Seek(at, platform::SeekFrom::kBegin) &&
         file->Write(bytes.data(), bytes.size(), &done) && done == bytes.size();
}

}  // namespace kst::securefolder
