/*
 * Checks what the ';'-separated record format can hold and supplies the small parsers the source
 * readers share: hex to bytes and back, whole decimal integers, trimming, and splitting a source
 * into numbered lines.
 */
#include "tools/kst-dbtool/field_checks.h"

#include <charconv>

namespace kst::dbtool {

std::string TextFieldProblem(std::string_view text) {
  if (text.empty()) return "empty text field (it would shift the fields after it)";
  // The explicit length 3 keeps the NUL in the searched set.
  if (text.find_first_of(std::string_view(";\n\0", 3)) != std::string_view::npos) {
    return "text field holds ';', a line feed or NUL";
  }
  if (text.size() > 1023) return "text field longer than 1023 bytes";
  return {};
}

std::string IntegerFieldProblem(int32_t value) {
  if (value == -1) return "integer field -1 (reads as unset)";
  // Each little-endian byte is checked: 59 is 3B 00 00 00 and 266 is 0A 01 00 00, so both are
  // refused.
  for (char c : IntegerBytes(value)) {
    if (c == ';' || c == '\n')
      return "integer field " + std::to_string(value) + " has a byte 0x3B or 0x0A";
  }
  return {};
}

std::string IntegerBytes(int32_t value) {
  // Shifting the unsigned copy also gives the two's-complement bytes of negatives: -2 becomes FE
  // FF FF FF.
  const auto v = static_cast<uint32_t>(value);
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF),
          static_cast<char>(v >> 16 & 0xFF), static_cast<char>(v >> 24 & 0xFF)};
}

bool ParseHexBytes(std::string_view hex, std::string* out) {
  out->clear();
  int high = -1;
  for (char c : hex) {
    // Blanks are skipped even inside a byte, so "4 d5a" reads as 4D 5A. An odd digit count leaves
    // `high` set and fails at the end, and empty input gives an empty result and true.
    if (c == ' ' || c == '\t') continue;
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      return false;
    if (high < 0) {
      high = v;
    } else {
      *out += static_cast<char>(high << 4 | v);
      high = -1;
    }
  }
  return high < 0;
}

std::string HexBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

bool ParseInt32(std::string_view text, int32_t* out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  // from_chars accepts a leading '-' but no '+' or blanks. Out-of-range values and trailing text
  // such as "12x" fail.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::vector<SourceLine> SourceLines(std::string_view text) {
  std::vector<SourceLine> lines;
  int number = 0;
  // Every line is counted, including comment and blank lines, so messages give the real line
  // number. A final newline adds no empty line because the loop stops when the text runs out. The
  // views point into `text`, which must outlive the result.
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = Trim(text.substr(0, nl));
    // Strips the CR of a CRLF ending, then trims again for blanks that stood before it.
    if (!line.empty() && line.back() == '\r') line = Trim(line.substr(0, line.size() - 1));
    ++number;
    // Tested after trimming, so an indented '#' line is a comment too.
    if (!line.starts_with('#')) lines.push_back({number, line});
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::string LinePrefix(int number) { return "line " + std::to_string(number) + ": "; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace kst::dbtool
