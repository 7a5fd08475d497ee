#include "securefolder/vxf_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace kst::securefolder {
namespace {

// Content moves in runs of 64 blocks of 1,024 bytes: memory stays bounded,
// and runs larger than the stream's buffer go to the system in one call each
// without a copy through that buffer. The key stream does not depend on it.
constexpr size_t kBlockSize = 1024;
constexpr size_t kRunSize = 64 * kBlockSize;

// Owns a C stream; Close reports whether buffered data reached the file.
class Stream {
 public:
  Stream() = default;
  Stream(std::string_view path, const char* mode) { Open(path, mode); }
  ~Stream() { Close(); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  bool Open(std::string_view path, const char* mode) {
    Close();
    file_ = platform::OpenStream(path, mode);
    return file_ != nullptr;
  }
  explicit operator bool() const { return file_ != nullptr; }
  size_t Read(void* buffer, size_t size) { return std::fread(buffer, 1, size, file_); }
  bool Write(const void* buffer, size_t size) {
    return std::fwrite(buffer, 1, size, file_) == size;
  }
  bool Failed() const { return std::ferror(file_) != 0; }
  bool Close() {
    if (file_ == nullptr) return true;
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
  }

 private:
  std::FILE* file_ = nullptr;
};

bool BeginsWithMagic(const void* bytes, size_t size) {
  return size >= sizeof(kVxfMagic) && std::memcmp(bytes, kVxfMagic, sizeof(kVxfMagic)) == 0;
}

// Deciphers or enciphers until the source ends; `run` already holds
// `filled` bytes. Returns 0 or the code of the side that failed.
int StreamRest(Stream& source, Stream& target, Rc4& rc4, std::vector<uint8_t>& run, size_t filled) {
  filled += source.Read(run.data() + filled, run.size() - filled);
  while (filled > 0) {
    rc4.Apply(run.data(), filled);
    if (!target.Write(run.data(), filled)) return kVxfCannotCreateTarget;
    filled = source.Read(run.data(), run.size());
  }
  return source.Failed() ? kVxfCannotOpenSource : kVxfOk;
}

// A failed run must not leave a file that passes for a complete one.
int Abandon(Stream& target, std::string_view path, int code) {
  target.Close();
  platform::DeleteFile(path);
  return code;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text.remove_prefix(text.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(suffix[i]))) {
      return false;
    }
  }
  return true;
}

// Up to the first four bytes of a file; false when it cannot be opened.
bool ReadLead(std::string_view path, char (&lead)[5]) {
  std::memset(lead, 0, sizeof(lead));
  std::FILE* file = platform::OpenStream(path, "rb");
  if (file == nullptr) return false;
  std::fread(lead, 1, 4, file);
  std::fclose(file);
  return true;
}

}  // namespace

int EncryptFile(std::string_view source, std::string_view target, const Rc4Key& key,
                const VxfHeader& header) {
  Stream in(source, "rb");
  if (!in) return kVxfCannotOpenSource;
  platform::DeleteFile(target);
  Stream out(target, "wb");
  if (!out) return kVxfCannotCreateTarget;
  Rc4 rc4(key);
  std::vector<uint8_t> run(kRunSize);
  const size_t filled = in.Read(run.data(), kVxfHeaderSize);
  if (filled == kVxfHeaderSize && BeginsWithMagic(run.data(), filled)) return kVxfWrongMagic;
  if (filled > 0) {
    if (!out.Write(&header, sizeof(header))) {
      return Abandon(out, target, kVxfCannotCreateTarget);
    }
    const int code = StreamRest(in, out, rc4, run, filled);
    if (code != kVxfOk) return Abandon(out, target, code);
  } else if (in.Failed()) {
    return Abandon(out, target, kVxfCannotOpenSource);
  }
  if (!out.Close()) return Abandon(out, target, kVxfCannotCreateTarget);
  return kVxfOk;
}

int DecryptFile(std::string_view source, std::string_view target, const Rc4Key& key,
                const VxfHeader& expected, bool verify) {
  Stream in(source, "rb");
  if (!in) return kVxfCannotOpenSource;
  Rc4 rc4(key);
  VxfHeader header;
  const size_t got = in.Read(&header, sizeof(header));
  if (got == sizeof(header)) {
    if (!BeginsWithMagic(&header, got)) return kVxfWrongMagic;
    if (verify && header.version != kVxfVersion) return kVxfBadVersion;
    if (verify && !SameCredentials(header, expected)) return kVxfWrongPassword;
  } else if (got > 0 || in.Failed()) {
    // Cut off inside the header: a damaged .vxf or a foreign file. Writing
    // an empty target for it would pass the loss off as a success.
    if (in.Failed()) return kVxfCannotOpenSource;
    return BeginsWithMagic(&header, got) ? kVxfBadVersion : kVxfWrongMagic;
  }

  platform::DeleteFile(target);
  Stream out;
  if (!out.Open(target, "wb")) {
    // A read-only leftover of an earlier run blocks the delete; one retry.
    platform::SetFileAttributes(target, platform::kAttrNormal);
    platform::DeleteFile(target);
    if (!out.Open(target, "wb")) return kVxfCannotCreateTarget;
  }
  if (got > 0) {
    std::vector<uint8_t> run(kRunSize);
    const int code = StreamRest(in, out, rc4, run, 0);
    if (code != kVxfOk) return Abandon(out, target, code);
  }
  if (!out.Close()) return Abandon(out, target, kVxfCannotCreateTarget);
  return kVxfOk;
}

bool ReadVxfHeader(std::string_view path, VxfHeader* out) {
  Stream in(path, "rb");
  return in && in.Read(out, sizeof(*out)) == sizeof(*out);
}

bool HasVxfExtension(std::string_view path) { return EndsWithNoCase(path, kVxfExtension); }

bool IsVxfFile(std::string_view path) {
  if (!HasVxfExtension(path)) return false;
  char lead[5];
  if (!ReadLead(path, lead)) return false;
  return std::strlen(lead) == 3 && EndsWithNoCase(lead, "VXF");
}

bool HasVxfMark(std::string_view path) {
  if (HasVxfExtension(path)) return true;
  char lead[5];
  return ReadLead(path, lead) && BeginsWithMagic(lead, 4);
}

}  // namespace kst::securefolder
