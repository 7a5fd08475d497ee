/*
 * Computes file signatures and converts them to and from 32-digit hex text. A signature is a
 * second MD5 taken over the content's upper-case hex MD5 followed by the salt. File reading is
 * capped at kMaxSignedFileSize, and empty files have no signature.
 */
#include "qsscan/signature.h"

#include "platform/files.h"
#include "qsscan/file_bytes.h"
#include "securefolder/md5_hex.h"

namespace kst::qsscan {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Signature SignatureFromContentDigest(const std::array<uint8_t, 16>& content_md5) {
  // "%02X" per byte, then the salt, with no terminator in between or after.
  char text[32 + sizeof(kSignatureSalt) - 1];
  for (size_t i = 0; i < 16; ++i) {
    // High nibble first, so a byte 0xA7 becomes "A7".
    text[2 * i] = kUpperHex[content_md5[i] >> 4];
    text[2 * i + 1] = kUpperHex[content_md5[i] & 0xF];
  }
  std::copy(kSignatureSalt, kSignatureSalt + sizeof(kSignatureSalt) - 1, text + 32);
  // The whole array, with no terminator, is digested.
  return securefolder::Md5(text, sizeof(text));
}

Signature ContentSignature(std::string_view content) {
  return SignatureFromContentDigest(securefolder::Md5(content));
}

std::string SignatureText(const Signature& signature) {
  std::string text(32, '0');
  for (size_t i = 0; i < 16; ++i) {
    text[2 * i] = kUpperHex[signature[i] >> 4];
    text[2 * i + 1] = kUpperHex[signature[i] & 0xF];
  }
  return text;
}

std::optional<Signature> ParseSignature(std::string_view text) {
  if (text.size() != 32) return std::nullopt;
  Signature out;
  for (size_t i = 0; i < 16; ++i) {
    const int hi = HexValue(text[2 * i]);
    const int lo = HexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // For example, "a7" gives 10 << 4 | 7 = 0xA7.
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return out;
}

std::optional<Signature> FileSignature(std::string_view path) {
  const auto content =
      FileBytes::Read(path, platform::kShareRead | platform::kShareWrite, kMaxSignedFileSize);
  if (!content || content->view().empty()) return std::nullopt;
  return ContentSignature(content->view());
}

}  // namespace kst::qsscan
