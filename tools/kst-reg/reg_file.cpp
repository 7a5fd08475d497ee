/*
 * Turns registry keys and values into the lines of a registry export file. RegFileValueLines
 * chooses a form for each value: quoted text for a REG_SZ that round-trips exactly, dword: for a
 * four-byte DWORD, hex: for binary data, and hex(n) for everything else. String types written as
 * hex(n) are first re-encoded from UTF-8 to UTF-16LE by Utf16Le. HexLines writes the
 * comma-separated bytes and wraps long lines with a trailing backslash.
 */
#include "tools/kst-reg/reg_file.h"

#include <cstdio>
#include <string_view>

namespace kst::regtool {
namespace {

using platform::RegValue;

// Backslash and double quote get a backslash in front: a"b\c becomes "a\"b\\c".
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// UTF-16LE of UTF-8 bytes, as the file's hex(2)/hex(7) data holds strings. A
// byte outside a valid sequence stands for the code point of its value.
std::vector<uint8_t> Utf16Le(const std::vector<uint8_t>& utf8) {
  std::vector<uint8_t> out;
  auto put = [&](uint32_t unit) {
    out.push_back(static_cast<uint8_t>(unit));
    out.push_back(static_cast<uint8_t>(unit >> 8));
  };
  for (size_t i = 0; i < utf8.size();) {
    const uint8_t b0 = utf8[i];
    // The length comes from the lead byte; a stray continuation byte or a byte of 0xF8 or above
    // gives length 0, which is invalid.
    size_t len = b0 < 0x80             ? 1
                 : (b0 & 0xE0) == 0xC0 ? 2
                 : (b0 & 0xF0) == 0xE0 ? 3
                 : (b0 & 0xF8) == 0xF0 ? 4
                                       : 0;
    // The mask keeps the payload bits of the lead byte: 0x7F >> 2 is 0x1F for two-byte sequences,
    // 0x0F for three and 0x07 for four.
    uint32_t cp = len == 1 ? b0 : b0 & (0x7F >> len);
    bool valid = len > 0 && i + len <= utf8.size();
    for (size_t k = 1; valid && k < len; ++k) {
      valid = (utf8[i + k] & 0xC0) == 0x80;
      cp = (cp << 6) | (utf8[i + k] & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin rejects overlong forms, such as C0 80 decoding to 0, and surrogate code points and
    // values above 0x10FFFF are rejected as well. When len is 0, valid is already false, so kMin
    // is never indexed.
    valid = valid && cp >= kMin[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    if (!valid) {
      // An invalid byte is emitted as the code point equal to its value, and only that one byte is
      // consumed, so the next byte is examined again.
      cp = b0;
      len = 1;
    }
    // Code points above the BMP become a surrogate pair. For U+1F600, 0xF600 >> 10 gives 0xD83D,
    // and 0xF600 & 0x3FF gives 0xDE00.
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
    i += len;
  }
  return out;
}

// "<prefix>hex(n):aa,bb,..." with lines of at most 80 columns.
std::string HexLines(const std::string& prefix, const std::vector<uint8_t>& bytes) {
  std::string out = prefix;
  size_t column = prefix.size();
  char hex[3];
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) {
      out.push_back(',');
      ++column;
      // The line is broken when two digits, a comma and the continuation backslash would pass
      // column 80. The break is a backslash, CRLF and a two-space indent, which is why column
      // restarts at 2.
      if (column + 4 > 80) {  // room for two digits, a comma and the trailing "\"
        out += "\\\r\n  ";
        column = 2;
      }
    }
    std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
    out += hex;
    column += 2;
  }
  return out + "\r\n";
}

// A REG_SZ that the quoted form carries exactly.
bool PlainString(const RegValue& value) {
  // The data must end in a NUL, which is left out of the quoted text below. An empty, unterminated
  // or multi-line string falls through to the hex(1) form.
  if (value.data.empty() || value.data.back() != 0) return false;
  for (size_t i = 0; i + 1 < value.data.size(); ++i) {
    const uint8_t c = value.data[i];
    if (c == 0 || c == '\r' || c == '\n') return false;
  }
  return true;
}

}  // namespace

std::string RegFileKeyLine(const std::string& full_key_name) {
  return "[" + full_key_name + "]\r\n";
}

std::string RegFileValueLines(const RegValue& value) {
  const std::string name = value.name.empty() ? "@=" : Quoted(value.name) + "=";
  if (value.type == platform::kRegSz && PlainString(value)) {
    std::string_view text(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1);
    return name + Quoted(text) + "\r\n";
  }
  if (value.type == platform::kRegDword && value.data.size() == 4) {
    uint32_t number = 0;
    platform::RegValueAsDword(value, &number);
    char text[20];
    // The number is written as eight lowercase, zero-padded hex digits, as in dword:0000002a for
    // 42.
    std::snprintf(text, sizeof text, "dword:%08x", number);
    return name + text + "\r\n";
  }
  if (value.type == platform::kRegBinary) return HexLines(name + "hex:", value.data);
  const bool text_type = value.type == platform::kRegSz || value.type == platform::kRegExpandSz ||
                         value.type == platform::kRegMultiSz;
  char kind[20];
  // Worked cases: REG_EXPAND_SZ (2) gives hex(2), REG_MULTI_SZ (7) gives hex(7), and REG_QWORD
  // (11) gives hex(b). A DWORD that is not four bytes long is written raw as hex(4).
  std::snprintf(kind, sizeof kind, "hex(%x):", value.type);  // the type in hex: hex(b)
  return HexLines(name + kind, text_type ? Utf16Le(value.data) : value.data);
}

}  // namespace kst::regtool
