/*
 * Converts registry value types and data to and from the text kst-reg shows and accepts. The
 * kTypes table serves both directions, for TypeName and for ParseTypeName. DisplayData renders
 * data for query output: it tries the platform's string and multi-string conversions first, then
 * formats numbers and raw bytes itself. EncodeData turns the /d text of add into raw bytes, with
 * numbers stored little-endian and strings terminated by NUL.
 */
#include "tools/kst-reg/value_text.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/name_case.h"

namespace kst::regtool {
namespace {

using platform::RegValue;

struct TypeEntry {
  uint32_t type;
  const char* name;
};
constexpr TypeEntry kTypes[] = {
    {platform::kRegNone, "REG_NONE"},
    {platform::kRegSz, "REG_SZ"},
    {platform::kRegExpandSz, "REG_EXPAND_SZ"},
    {platform::kRegBinary, "REG_BINARY"},
    {platform::kRegDword, "REG_DWORD"},
    {platform::kRegMultiSz, "REG_MULTI_SZ"},
    {kRegQword, "REG_QWORD"},
};

std::string Hex(const std::vector<uint8_t>& bytes) {
  // Output is uppercase with no separators: bytes 0A FF give "0AFF".
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

bool ParseNumber(const std::string& text, uint64_t max, uint64_t* out) {
  // A sign or leading space is refused up front, because strtoull would otherwise accept
  // whitespace, a plus sign and a minus sign that wraps the result.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  errno = 0;
  char* end = nullptr;
  unsigned long long value = std::strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  // errno catches overflow, *end catches trailing characters, the end pointer check catches text
  // with no digits, and max enforces the DWORD range: "4294967296" fails for a DWORD. "0x" alone
  // is parsed as decimal and fails on the x.
  if (errno || *end || end == text.c_str() + (hex ? 2 : 0) || value > max) return false;
  *out = value;
  return true;
}

}  // namespace

std::string TypeName(uint32_t type) {
  for (const TypeEntry& t : kTypes) {
    if (t.type == type) return t.name;
  }
  char text[24];
  // Any type missing from the table is shown in hex, for example 0x20 as "REG_0x20".
  std::snprintf(text, sizeof text, "REG_0x%X", type);
  return text;
}

bool ParseTypeName(std::string_view name, uint32_t* type) {
  // Type names are matched without case, so "reg_dword" is accepted.
  const std::string upper = platform::UpperAscii(name);
  for (const TypeEntry& t : kTypes) {
    if (upper == t.name) {
      *type = t.type;
      return true;
    }
  }
  return false;
}

std::string DisplayData(const RegValue& value, std::string_view separator) {
  std::string text;
  std::vector<std::string> items;
  if (platform::RegValueAsString(value, &text)) return text;
  if (platform::RegValueAsMultiString(value, &items)) {
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) text += separator;
      text += items[i];
    }
    return text;
  }
  const size_t size = value.data.size();
  if ((value.type == platform::kRegDword && size == 4) || (value.type == kRegQword && size == 8)) {
    uint64_t number = 0;
    // The number is assembled from the last byte down, so it reads little-endian: 01 00 00 00
    // shows as 0x1.
    for (size_t i = size; i-- > 0;) number = (number << 8) | value.data[i];
    char hex[24];
    std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(number));
    return hex;
  }
  return Hex(value.data);
}

bool EncodeData(uint32_t type, const std::string& text, const std::string& separator,
                std::vector<uint8_t>* data, std::string* error) {
  data->clear();
  if (type == platform::kRegSz || type == platform::kRegExpandSz) {
    // The text bytes are stored as given, with one terminating NUL.
    data->assign(text.begin(), text.end());
    data->push_back(0);
    return true;
  }
  if (type == platform::kRegDword || type == kRegQword) {
    const size_t size = type == platform::kRegDword ? 4 : 8;
    uint64_t number = 0;
    if (!ParseNumber(text, size == 4 ? 0xFFFFFFFFull : ~0ull, &number)) {
      *error = "\"" + text + "\" is not a valid " + TypeName(type) + " (decimal or 0x hex)";
      return false;
    }
    // The number is stored little-endian: 258 as a DWORD becomes 02 01 00 00.
    for (size_t i = 0; i < size; ++i) data->push_back(static_cast<uint8_t>(number >> (8 * i)));
    return true;
  }
  if (type == platform::kRegMultiSz) {
    // reg.exe's separator "\0" is the two characters backslash and zero.
    const std::string sep = separator == "\\0" ? separator : separator.substr(0, 1);
    if (!text.empty()) {
      for (size_t start = 0;;) {
        size_t end = text.find(sep, start);
        data->insert(data->end(), text.begin() + start,
                     end == std::string::npos ? text.end() : text.begin() + end);
        data->push_back(0);
        if (end == std::string::npos) break;
        start = end + sep.size();
      }
    }
    data->push_back(0);
    return true;
  }
  // Binary and other types: pairs of hex digits.
  if (text.size() % 2) {
    *error = "hex data needs an even number of digits";
    return false;
  }
  for (size_t i = 0; i < text.size(); i += 2) {
    char pair[3] = {text[i], text[i + 1], 0};
    char* end = nullptr;
    long byte = std::strtol(pair, &end, 16);
    // The isxdigit check on the first character rejects pairs that strtol would still accept, such
    // as "-1", "+f" or " f".
    if (*end || !std::isxdigit(static_cast<unsigned char>(pair[0]))) {
      *error = "\"" + text + "\" is not hex data";
      return false;
    }
    data->push_back(static_cast<uint8_t>(byte));
  }
  return true;
}

}  // namespace kst::regtool
