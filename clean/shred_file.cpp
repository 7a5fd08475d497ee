#include "clean/shred_file.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/win_error.h"

namespace kst::clean {
namespace {

constexpr size_t kStreamBuffer = 64 * 1024;

void Overwrite(std::string_view path, uint64_t size) {
  std::FILE* file = platform::OpenStream(path, "r+b");
  if (file == nullptr) return;
  // The runtime only takes a buffer size together with the buffer; its own
  // would be one page, a system call per four blocks.
  std::vector<char> buffer(kStreamBuffer);
  std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
  unsigned char block[kShredBlockSize];
  std::memset(block, kShredByte, sizeof(block));
  for (uint64_t blocks = (size + kShredBlockSize - 1) / kShredBlockSize; blocks > 0; --blocks) {
    if (std::fwrite(block, 1, sizeof(block), file) != sizeof(block)) break;
  }
  // The spaces must be on the device before the name goes: deleting first
  // would let the cache drop the overwrite and leave the old content on disk.
  platform::FlushStreamToDisk(file);
  std::fclose(file);
}

}  // namespace

void ShredFile(std::string_view path) {
  platform::FileInfo info;
  // Through a link the overwrite would hit a file outside what was chosen.
  if (platform::GetFileInfo(path, &info) &&
      !(info.attributes & (platform::kAttrDirectory | platform::kAttrReparsePoint)) &&
      info.size > 0) {
    Overwrite(path, info.size);
  }
  if (platform::DeleteFile(path)) platform::SetLastError(platform::kErrorSuccess);
}

}  // namespace kst::clean
