// Head files that announce a database to the download client
// ("++++++VVVVVV;CCCC;BBB;x;SSSSSSSSS;######") and the definitions version
// file (a decimal number).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kst::dbtool {

// The head text for a database of `size` bytes; false when a number does not
// fit its digits.
bool FormatHead(int32_t version, int32_t build, int64_t size, std::string* out, std::string* error);

}  // namespace kst::dbtool
