#include "clean/shred_file.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/files.h"
#include "platform/win_error.h"

namespace kst::clean {
namespace {

constexpr size_t kStreamBuffer = 64 * 1024;

bool Overwrite(std::string_view path, uint64_t size, bool flush) {
  std::FILE* file = platform::OpenStream(path, "r+b");
  if (file == nullptr) return false;
  // The runtime only takes a buffer size together with the buffer; its own
  // would be one page, a system call per four blocks.
  std::vector<char> buffer(kStreamBuffer);
  std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
  unsigned char block[kShredBlockSize];
  std::memset(block, kShredByte, sizeof(block));
  bool written = true;
  for (uint64_t blocks = (size + kShredBlockSize - 1) / kShredBlockSize; blocks > 0; --blocks) {
    if (std::fwrite(block, 1, sizeof(block), file) != sizeof(block)) {
      written = false;
      break;
    }
  }
  // The spaces must be on the device before the name goes (here, or by the
  // caller's flush of the volume): deleting first would let the cache drop
  // the overwrite and leave the old content on disk.
  written = (flush ? platform::FlushStreamToDisk(file) : std::fflush(file) == 0) && written;
  return std::fclose(file) == 0 && written;
}

}  // namespace

bool OverwriteFile(std::string_view path, bool flush) {
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, &info)) return false;
  // Through a link the overwrite would hit a file outside what was chosen.
  if (info.attributes & (platform::kAttrDirectory | platform::kAttrReparsePoint)) return true;
  return info.size == 0 || Overwrite(path, info.size, flush);
}

void ShredFile(std::string_view path) {
  OverwriteFile(path);
  if (platform::DeleteFile(path)) platform::SetLastError(platform::kErrorSuccess);
}

bool WipeFile(std::string_view path) {
  const uint32_t attributes = platform::GetFileAttributes(path);
  if (attributes == platform::kInvalidFileAttributes) return false;
  if (attributes & platform::kAttrReadOnly)
    platform::SetFileAttributes(path, attributes & ~platform::kAttrReadOnly);
  if (!OverwriteFile(path)) {
    const int code = static_cast<int>(platform::GetLastError());
    core::LogLine("Can't overwrite file[%s] .\n error code=%d", std::string(path).c_str(), code);
    // Kept as it was found, read-only again.
    if (attributes & platform::kAttrReadOnly) platform::SetFileAttributes(path, attributes);
    return false;
  }
  return platform::DeleteFile(path);
}

std::vector<std::string> ShredFiles(const std::vector<std::string>& paths) {
  std::set<std::string> folders;
  std::vector<std::string> kept;
  for (const std::string& path : paths) {
    if (!OverwriteFile(path, false)) {
      const int code = static_cast<int>(platform::GetLastError());
      core::LogLine("Can't overwrite file[%s] .\n error code=%d", path.c_str(), code);
      kept.push_back(path);
      continue;
    }
    folders.insert(path.substr(0, path.find_last_of("\\/") + 1));
  }
  for (const std::string& folder : folders) platform::FlushVolume(folder);
  std::set<std::string> keep(kept.begin(), kept.end());
  for (const std::string& path : paths) {
    if (!keep.contains(path)) platform::DeleteFile(path);
  }
  return kept;
}

}  // namespace kst::clean
