/*
 * Decodes UTF-8 strictly and compares names without case, one code point at a time.
 * CompareNamesNoCase pulls a code point from each side through DecodeCodePoint, which relies on
 * Utf8SequenceLength. It folds both through UpcaseCodePoint before comparing. Invalid bytes become
 * values above 0x10FFFF, so they never equal a real character.
 */
#include "platform/name_case.h"

namespace kst::platform {
size_t Utf8SequenceLength(std::string_view text, size_t i, uint32_t* cp) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  size_t len = b0 < 0x80             ? 1
               : (b0 & 0xE0) == 0xC0 ? 2
               : (b0 & 0xF0) == 0xE0 ? 3
               : (b0 & 0xF8) == 0xF0 ? 4
                                     : 0;
  // i must be below text.size(). A truncated sequence fails rather than reading past the end.
  if (len == 0 || i + len > text.size()) return 0;
  // Keeps the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4.
  uint32_t c = len == 1 ? b0 : b0 & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms would let "\xC0\xAE" pass for "." or a separator.
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // \xC0\xAE decodes to 0x2E, which is under the 0x80 minimum for 2 bytes, so it is refused.
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *cp = c;
  return len;
}

uint32_t DecodeCodePoint(std::string_view text, size_t* i) {
  uint32_t cp = 0;
  size_t len = Utf8SequenceLength(text, *i, &cp);
  if (len == 0) return 0x110000u + static_cast<unsigned char>(text[(*i)++]);
  *i += len;
  return cp;
}

uint32_t UpcaseCodePoint(uint32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c < 0x80) return c;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  if (c == 0xFF) return 0x178;
  // Latin Extended-A pairs capital/small on even/odd code points, except the
  // stretch 0x139-0x148 and 0x179-0x17E, where the capital is odd.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~1u;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1u) ? c : c - 1;
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
  if (c == 0x3C2) return 0x3A3;  // final sigma
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  // 0x450-0x45F map down to 0x400-0x40F.
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

int CompareNamesNoCase(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    uint32_t ca = UpcaseCodePoint(DecodeCodePoint(a, &i));
    uint32_t cb = UpcaseCodePoint(DecodeCodePoint(b, &j));
    // Invalid bytes, decoded above 0x10FFFF, order after every valid code point.
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When one name is a prefix of the other, the shorter orders first.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool NamesEqualNoCase(std::string_view a, std::string_view b) {
  // Byte-equal names skip decoding.
  if (a.size() == b.size() && a == b) return true;
  return CompareNamesNoCase(a, b) == 0;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

bool EqualNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 0x20);
  }
  return out;
}

}  // namespace kst::platform
