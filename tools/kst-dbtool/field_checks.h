// What the ';'-and-'\n' record format can carry, for every database writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kst::dbtool {

// "" when `text` can be a text field, else the reason.
std::string TextFieldProblem(std::string_view text);
// "" when `value` can be an integer field, else the reason.
std::string IntegerFieldProblem(int32_t value);
// The four little-endian bytes of an integer field.
std::string IntegerBytes(int32_t value);

// Hex bytes ("4d5a90", spaces allowed) to bytes; false on a bad digit.
bool ParseHexBytes(std::string_view hex, std::string* out);
std::string HexBytes(std::string_view bytes);

// Whole integer in decimal; false on anything else.
bool ParseInt32(std::string_view text, int32_t* out);

std::string_view Trim(std::string_view text);

// The lines of a source text, trimmed, without '#' comment lines; blank lines
// stay (they end a block in some sources).
struct SourceLine {
  int number;  // from 1
  std::string_view text;
};
std::vector<SourceLine> SourceLines(std::string_view text);

// "line N: " for messages.
std::string LinePrefix(int number);

}  // namespace kst::dbtool
