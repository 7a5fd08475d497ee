/*
 * Builds and reads HDROP file-list blocks and wraps them in a data object offering only CF_HDROP.
 * A block is one calloc'd allocation: a DROPFILES header whose files_offset points just past
 * itself, then narrow paths, each zero-terminated, and a final zero. GetData builds a new block on
 * every call and leaves it to the receiver, who frees it with ReleaseStgMedium or FreeDropFiles.
 */
#include "platform/shell_ext.h"

#include <cstdlib>
#include <cstring>

namespace kst::platform {
namespace {

// DROPFILES: offset of the list, drop point, non-client flag, wide flag.
struct DropFilesHeader {
  uint32_t files_offset;
  int32_t x;
  int32_t y;
  uint32_t non_client;
  uint32_t wide;
};

// The path at `index`, or null.
const char* PathAt(const void* drop, uint32_t index, uint32_t* count) {
  // Walks every path up to the empty string that ends the list, so *count is always the total. The
  // path at `index` is remembered along the way, so kDragQueryCount yields null together with the
  // count.
  const auto* header = static_cast<const DropFilesHeader*>(drop);
  const char* p = static_cast<const char*>(drop) + header->files_offset;
  const char* found = nullptr;
  uint32_t n = 0;
  for (; *p; p += std::strlen(p) + 1, ++n) {
    if (n == index) found = p;
  }
  if (count) *count = n;
  return found;
}

class FileListDataObject : public ComObject<IDataObject> {
 public:
  explicit FileListDataObject(std::vector<std::string> paths) : paths_(std::move(paths)) {}

  HResult GetData(const FormatEtc& format, StgMedium* medium) override {
    if (!medium) return kEPointer;
    const HResult usable = QueryGetData(format);
    if (usable != kSOk) return usable;
    medium->tymed = kTymedHGlobal;
    medium->global = MakeDropFiles(paths_);
    // With no release owner, ReleaseStgMedium frees the block with free().
    medium->release_owner = nullptr;
    return medium->global ? kSOk : kEOutOfMemory;
  }
  HResult QueryGetData(const FormatEtc& format) override {
    if (format.format != kCfHdrop || !(format.tymed & kTymedHGlobal)) return kDvEFormatEtc;
    return kSOk;
  }

 private:
  std::vector<std::string> paths_;
};

}  // namespace

void ReleaseStgMedium(StgMedium* medium) {
  if (!medium) return;
  if (medium->release_owner) {
    medium->release_owner->Release();
  } else if (medium->tymed == kTymedHGlobal) {
    std::free(medium->global);
  }
  *medium = StgMedium{};
}

void* MakeDropFiles(const std::vector<std::string>& paths) {
  // The header, each path with its terminator, and one closing zero byte. For paths "a" and "bc":
  // 20 + 2 + 3 + 1 = 26 bytes.
  size_t size = sizeof(DropFilesHeader) + 1;
  for (const std::string& path : paths) size += path.size() + 1;
  // calloc zeroes the block, so every terminator and the closing zero are already present; the
  // loop below only copies bytes.
  auto* block = static_cast<char*>(std::calloc(1, size));
  if (!block) return nullptr;
  DropFilesHeader header{sizeof(DropFilesHeader), 0, 0, 0, 0};
  std::memcpy(block, &header, sizeof header);
  char* p = block + sizeof header;
  for (const std::string& path : paths) {
    // A zero byte inside a path would end the list early; the path ends there.
    const size_t length = std::strlen(path.c_str());
    std::memcpy(p, path.data(), length);
    p += length + 1;
  }
  return block;
}

void FreeDropFiles(void* drop) { std::free(drop); }

uint32_t DragQueryFile(const void* drop, uint32_t index, char* buffer, uint32_t size) {
  if (!drop) return 0;
  uint32_t count = 0;
  const char* path = PathAt(drop, index, &count);
  if (index == kDragQueryCount) return count;
  if (!path) return 0;
  const size_t length = std::strlen(path);
  if (!buffer) return static_cast<uint32_t>(length);
  if (size == 0) return 0;
  size_t n = length < size - 1 ? length : size - 1;
  while (n > 0 && n < length && (static_cast<unsigned char>(path[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, path, n);
  buffer[n] = '\0';
  return static_cast<uint32_t>(n);
}

ComPtr<IDataObject> MakeFileListDataObject(const std::vector<std::string>& paths) {
  // The object copies `paths`, so later changes to the caller's vector do not reach it.
  return ComPtr<IDataObject>::Adopt(new FileListDataObject(paths));
}

}  // namespace kst::platform
