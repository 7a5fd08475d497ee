#include "securefolder/vxf_file.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/name_case.h"
#include "securefolder/cipher_stream.h"

namespace kst::securefolder {
namespace {

bool BeginsWithMagic(const void* bytes, size_t size) {
  return size >= sizeof(kVxfMagic) && std::memcmp(bytes, kVxfMagic, sizeof(kVxfMagic)) == 0;
}

// Returns 0 or the code of the side that failed.
int StreamRest(platform::File& source, platform::FileReplacement& target, Rc4& rc4,
               const uint8_t* lead, size_t lead_size) {
  switch (CipherRest(source, target, rc4, lead, lead_size)) {
    case CipherOutcome::kDone:
      return kVxfOk;
    case CipherOutcome::kReadFailed:
      return kVxfCannotOpenSource;
    case CipherOutcome::kWriteFailed:
      return kVxfCannotCreateTarget;
  }
  return kVxfCannotCreateTarget;
}

// Shares as the runtime's fopen does, so a source open elsewhere still reads.
std::unique_ptr<platform::File> OpenSource(std::string_view path) {
  return platform::File::Open(path, platform::kGenericRead,
                              platform::kShareRead | platform::kShareWrite,
                              platform::Disposition::kOpenExisting);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         platform::EqualNoCaseAscii(text.substr(text.size() - suffix.size()), suffix);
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
                const VxfHeader& header, bool flushed) {
  std::unique_ptr<platform::File> in = OpenSource(source);
  if (!in) return kVxfCannotOpenSource;
  uint8_t lead[kVxfHeaderSize];
  size_t filled = 0;
  if (!in->Read(lead, sizeof(lead), &filled)) return kVxfCannotOpenSource;
  // Refused before anything is created: an existing target stays as it is.
  if (filled == sizeof(lead) && BeginsWithMagic(lead, filled)) return kVxfWrongMagic;
  std::unique_ptr<platform::FileReplacement> out = platform::FileReplacement::Begin(target);
  if (!out) return kVxfCannotCreateTarget;
  if (filled > 0) {
    if (!out->Write(&header, sizeof(header))) return kVxfCannotCreateTarget;
    Rc4 rc4(key);
    if (const int code = StreamRest(*in, *out, rc4, lead, filled); code != kVxfOk) return code;
  }
  return out->Commit(flushed) ? kVxfOk : kVxfCannotCreateTarget;
}

int DecryptFile(std::string_view source, std::string_view target, const Rc4Key& key,
                const VxfHeader& expected, bool verify) {
  std::unique_ptr<platform::File> in = OpenSource(source);
  if (!in) return kVxfCannotOpenSource;
  VxfHeader header;
  size_t got = 0;
  if (!in->Read(&header, sizeof(header), &got)) return kVxfCannotOpenSource;
  if (got == sizeof(header)) {
    if (!BeginsWithMagic(&header, got)) return kVxfWrongMagic;
    if (verify && header.version != kVxfVersion) return kVxfBadVersion;
    if (verify && !SameCredentials(header, expected)) return kVxfWrongPassword;
  } else if (got > 0) {
    // Cut off inside the header: a damaged .vxf or a foreign file. Writing
    // an empty target for it would pass the loss off as a success.
    return BeginsWithMagic(&header, got) ? kVxfBadVersion : kVxfWrongMagic;
  }
  std::unique_ptr<platform::FileReplacement> out = platform::FileReplacement::Begin(target);
  if (!out) return kVxfCannotCreateTarget;
  if (got > 0) {
    Rc4 rc4(key);
    if (const int code = StreamRest(*in, *out, rc4, nullptr, 0); code != kVxfOk) return code;
  }
  if (out->Commit()) return kVxfOk;
  // A read-only leftover of an earlier run blocks the replacement; one retry.
  platform::SetFileAttributes(target, platform::kAttrNormal);
  return out->Commit() ? kVxfOk : kVxfCannotCreateTarget;
}

bool ReadVxfHeader(std::string_view path, VxfHeader* out) {
  std::unique_ptr<platform::File> in = OpenSource(path);
  size_t got = 0;
  return in && in->Read(out, sizeof(*out), &got) && got == sizeof(*out);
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
