/*
 * Puts a self-extracting executable together: AddFile opens each file once and records its path,
 * bare name and length, and Build copies the extractor, then each file by its recorded length,
 * then the table of offsets and the end marker. The output goes through a file replacement that is
 * committed only after the table is written. Every failure path abandons the replacement while
 * keeping the error that caused it.
 */
#include "securefolder/sfx_builder.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/win_error.h"
#include "securefolder/sfx_format.h"

namespace kst::securefolder {
namespace {

// One 1 MiB buffer is allocated per Build and shared by the extractor copy and every file copy.
constexpr size_t kCopyBlock = 1 << 20;
// Offsets and lengths in the table are 32-bit.
constexpr uint64_t kLargestExecutable = std::numeric_limits<uint32_t>::max();

std::unique_ptr<platform::File> OpenForReading(std::string_view path) {
  return platform::File::Open(path, platform::kGenericRead,
                              platform::kShareRead | platform::kShareWrite,
                              platform::Disposition::kOpenExisting);
}

std::string FileNameOf(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

enum class Copied { kAll, kReadFailed, kWriteFailed };

// Copies exactly `length` bytes; a source that ends before them fails.
Copied CopyBytes(platform::File& from, platform::FileReplacement& to, uint64_t length,
                 std::vector<char>& buffer) {
  while (length > 0) {
    size_t got = 0;
    // Reads at most a buffer at a time; a 2.5 MiB file takes reads of 1 MiB, 1 MiB and 0.5 MiB.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(length, buffer.size()));
    if (!from.Read(buffer.data(), want, &got)) return Copied::kReadFailed;
    // A read of zero bytes means the source ended before its recorded length, for example a file
    // that shrank after AddFile; the end-of-file error tells the caller why.
    if (got == 0) {
      platform::SetLastError(platform::kErrorHandleEof);
      return Copied::kReadFailed;
    }
    if (!to.Write(buffer.data(), got)) return Copied::kWriteFailed;
    length -= got;
  }
  return Copied::kAll;
}

// The builder's failures keep the error that caused them, whatever the
// abandoned replacement does on its way out.
int Failed(int code, std::unique_ptr<platform::FileReplacement>* out) {
  // Abandon may change the last error, so it is saved first and restored afterwards.
  const uint32_t error = platform::GetLastError();
  if (out && *out) (*out)->Abandon();
  platform::SetLastError(error);
  return code;
}

}  // namespace

bool SfxBuilder::AddFile(std::string_view path) {
  if (files_.size() >= kSfxMaxFiles) return false;
  auto file = OpenForReading(path);
  uint64_t length = 0;
  if (!file || !file->Size(&length)) return false;
  files_.push_back({std::string(path), FileNameOf(path), length});
  return true;
}

void SfxBuilder::Reset() { files_.clear(); }

int SfxBuilder::Build(std::string_view stub, std::string_view destination,
                      const Progress& progress) {
  if (files_.empty()) return kSfxNothingAdded;
  auto extractor = OpenForReading(stub);
  uint64_t stub_size = 0;
  if (!extractor || !extractor->Size(&stub_size)) return Failed(kSfxStubNotCopied, nullptr);

  // The whole output size is summed before anything is written, so the 32-bit casts below cannot
  // truncate. For a 100-byte stub and one 50-byte file named "a.txt", the total is 100 + 4 +
  // kSfxEndMarkerSize + 50 + 12 + 5.
  uint64_t total = stub_size + 4 + kSfxEndMarkerSize;
  for (const Added& file : files_) total += file.length + 12 + file.name.size();
  if (total > kLargestExecutable) {
    platform::SetLastError(platform::kErrorFileTooLarge);
    return kSfxDestinationFailed;
  }

  std::unique_ptr<platform::FileReplacement> out = platform::FileReplacement::Begin(destination);
  if (!out) return Failed(kSfxStubNotCopied, nullptr);
  std::vector<char> buffer(kCopyBlock);
  if (CopyBytes(*extractor, *out, stub_size, buffer) != Copied::kAll)
    return Failed(kSfxStubNotCopied, &out);
  // The extractor is closed as soon as its bytes are copied.
  extractor.reset();

  std::vector<SfxPiece> pieces;
  // Offsets count from the start of the output, so the first added file starts right after the
  // stub.
  uint64_t position = stub_size;
  for (const Added& file : files_) {
    auto in = OpenForReading(file.path);
    if (!in) return Failed(kSfxAddedFileFailed, &out);
    switch (CopyBytes(*in, *out, file.length, buffer)) {
      case Copied::kAll:
        break;
      case Copied::kReadFailed:
        return Failed(kSfxAddedFileFailed, &out);
      case Copied::kWriteFailed:
        return Failed(kSfxDestinationFailed, &out);
    }
    pieces.push_back({static_cast<uint32_t>(position), static_cast<uint32_t>(file.length), file.name});
    position += file.length;
    // Progress is reported only after the file's bytes have been written.
    if (progress) progress(file.name);
  }
  const std::string table = EncodeSfxTable(pieces);
  if (!out->Write(table.data(), table.size()) || !out->Commit())
    return Failed(kSfxDestinationFailed, &out);
  return kSfxBuilt;
}

}  // namespace kst::securefolder
