/*
 * Converts text between UTF-8 and UTF-16 in a strict and a lossy mode. Widen decodes the UTF-8 one
 * code point at a time through Utf8SequenceLength and appends one or two UTF-16 units. Narrow
 * joins surrogate pairs and encodes each code point as 1 to 4 UTF-8 bytes. The four public
 * functions only choose the mode: the strict ones drop the partial output and return nullopt at
 * the first failure, while the lossy ones go on with U+FFFD.
 */
#include "platform/utf16.h"

#include <cstdint>

#include "platform/name_case.h"

namespace kst::platform {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Appends the UTF-8 text; false at the first malformed byte unless lossy.
bool Widen(std::string_view utf8, bool lossy, std::u16string* out) {
  for (size_t i = 0; i < utf8.size();) {
    uint32_t code = 0;
    const size_t length = Utf8SequenceLength(utf8, i, &code);
    // A length of 0 marks a malformed sequence. Lossy mode replaces only that one byte and starts
    // again at the next, so "A\xFFB" becomes A, U+FFFD, B.
    if (length == 0) {
      if (!lossy) return false;
      code = kReplacement;
      ++i;
    } else {
      i += length;
    }
    // Code points above U+FFFF become a surrogate pair. For U+1F600, 0x1F600 - 0x10000 = 0xF600,
    // which gives the high unit 0xD800 + 0x3D = 0xD83D and the low unit 0xDC00 + 0x200 = 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      *out += static_cast<char16_t>(0xD800 + (code >> 10));
      *out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      *out += static_cast<char16_t>(code);
    }
  }
  return true;
}

bool Narrow(std::u16string_view utf16, bool lossy, std::string* out) {
  for (size_t i = 0; i < utf16.size(); ++i) {
    uint32_t code = utf16[i];
    // A high surrogate combines only when a low one follows it at once; the ++i consumes that low
    // unit.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      if (!lossy) return false;
      code = kReplacement;
    }
    // U+00E9 takes the two-byte branch: 0xE9 >> 6 = 3 gives 0xC3, and 0xE9 & 0x3F = 0x29 gives
    // 0xA9.
    if (code < 0x80) {
      *out += static_cast<char>(code);
    } else if (code < 0x800) {
      *out += static_cast<char>(0xC0 | code >> 6);
      *out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      *out += static_cast<char>(0xE0 | code >> 12);
      *out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | code >> 18);
      *out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      *out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return true;
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  if (!Widen(utf8, false, &out)) return std::nullopt;
  return out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  if (!Narrow(utf16, false, &out)) return std::nullopt;
  return out;
}

std::u16string Utf8ToUtf16Lossy(std::string_view utf8) {
  std::u16string out;
  Widen(utf8, true, &out);
  return out;
}

std::string Utf16ToUtf8Lossy(std::u16string_view utf16) {
  std::string out;
  Narrow(utf16, true, &out);
  return out;
}

}  // namespace kst::platform
