#include "securefolder/vxf_file.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/name_case.h"
#include "securefolder/cipher_stream.h"

namespace kst::securefolder {
namespace {

bool BeginsWithMagic(const void* bytes, size_t size) {
  return size >= sizeof(kVxfMagic) && std::memcmp(bytes, kVxfMagic, sizeof(kVxfMagic)) == 0;
}

// Returns 0 or the code of the side that failed.
int StreamRest(CipherFile& source, CipherFile& target, Rc4& rc4, const uint8_t* lead,
               size_t lead_size) {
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

// A failed call must not leave a file that passes for a complete one.
int Abandon(CipherFile& target, std::string_view path, int code) {
  target.Close();
  platform::DeleteFile(path);
  return code;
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
                const VxfHeader& header) {
  CipherFile in(source, "rb");
  if (!in) return kVxfCannotOpenSource;
  platform::DeleteFile(target);
  CipherFile out(target, "wb");
  if (!out) return kVxfCannotCreateTarget;
  Rc4 rc4(key);
  uint8_t lead[kVxfHeaderSize];
  const size_t filled = in.Read(lead, sizeof(lead));
  if (filled == sizeof(lead) && BeginsWithMagic(lead, filled)) return kVxfWrongMagic;
  if (filled > 0) {
    if (!out.Write(&header, sizeof(header))) {
      return Abandon(out, target, kVxfCannotCreateTarget);
    }
    const int code = StreamRest(in, out, rc4, lead, filled);
    if (code != kVxfOk) return Abandon(out, target, code);
  } else if (in.Failed()) {
    return Abandon(out, target, kVxfCannotOpenSource);
  }
  if (!out.Close()) return Abandon(out, target, kVxfCannotCreateTarget);
  return kVxfOk;
}

int DecryptFile(std::string_view source, std::string_view target, const Rc4Key& key,
                const VxfHeader& expected, bool verify) {
  CipherFile in(source, "rb");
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
  CipherFile out;
  if (!out.Open(target, "wb")) {
    // A read-only leftover of an earlier run blocks the delete; one retry.
    platform::SetFileAttributes(target, platform::kAttrNormal);
    platform::DeleteFile(target);
    if (!out.Open(target, "wb")) return kVxfCannotCreateTarget;
  }
  if (got > 0) {
    const int code = StreamRest(in, out, rc4, nullptr, 0);
    if (code != kVxfOk) return Abandon(out, target, code);
  }
  if (!out.Close()) return Abandon(out, target, kVxfCannotCreateTarget);
  return kVxfOk;
}

bool ReadVxfHeader(std::string_view path, VxfHeader* out) {
  CipherFile in(path, "rb");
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
