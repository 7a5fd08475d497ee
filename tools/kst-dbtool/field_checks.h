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

// Splits text into lines, without their '\n' and any '\r'.
std::vector<std::string_view> SplitLines(std::string_view text);
std::string_view Trim(std::string_view text);

}  // namespace kst::dbtool
