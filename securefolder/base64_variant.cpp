/*
 * Converts bytes to text and back, three bytes to four characters, over the 64-character table
 * kAlphabet. SextetOf is that table's inverse: it gives a character's index, or -1 for any
 * character outside it.
 */
#include "securefolder/base64_variant.h"

#include <cstdint>

namespace kst::securefolder {
namespace {

constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+*";

int SextetOf(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '*') return 63;
  return -1;
}

}  // namespace

std::string EncodeBase64Variant(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  std::string out;
  // Each started group of three bytes gives four characters: 5 bytes reserve (5+2)/3*4 = 8.
  out.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    // Only the last group can be short, with n = 1 or 2.
    const size_t n = size - i < 3 ? size - i : 3;
    uint32_t group = static_cast<uint32_t>(p[i]) << 16;
    if (n > 1) group |= static_cast<uint32_t>(p[i + 1]) << 8;
    if (n > 2) group |= p[i + 2];
    out.push_back(kAlphabet[(group >> 18) & 0x3F]);
    out.push_back(kAlphabet[(group >> 12) & 0x3F]);
    // A short group still yields four characters: 4 bytes give one full group plus two characters
    // and "==".
    out.push_back(n > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=');
    out.push_back(n > 2 ? kAlphabet[group & 0x3F] : '=');
  }
  return out;
}

std::string DecodeBase64Variant(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  uint32_t group = 0;
  int count = 0;
  for (char c : text) {
    const int v = SextetOf(c);
    // Padding, line breaks and any other stray character are dropped, not reported.
    if (v < 0) continue;
    group = (group << 6) | static_cast<uint32_t>(v);
    // Four sextets make 24 bits; the char casts keep the low 8 bits of each shift.
    if (++count == 4) {
      out.push_back(static_cast<char>(group >> 16));
      out.push_back(static_cast<char>(group >> 8));
      out.push_back(static_cast<char>(group));
      group = 0;
      count = 0;
    }
  }
  // Two leftover sextets hold 12 bits, whose top 8 are one byte. Three hold 18 bits, whose top 16
  // are two bytes. One leftover sextet holds too few bits for a byte and yields nothing.
  if (count == 2) {
    out.push_back(static_cast<char>(group >> 4));
  } else if (count == 3) {
    out.push_back(static_cast<char>(group >> 10));
    out.push_back(static_cast<char>(group >> 2));
  }
  return out;
}

}  // namespace kst::securefolder
