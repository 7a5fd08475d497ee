// Head files that announce a database to the download client
// ("++++++VVVVVV;CCCC;BBB;x;SSSSSSSSS;######") and the definitions version
// file (a decimal number).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kst::dbtool {

struct HeadFields {
  int32_t version = 0;     // six digits
  int32_t size_check = 0;  // the database size modulo 10,000
  int32_t build = 0;       // three digits
  int64_t size = 0;        // nine digits
};

// The head text for a database of `size` bytes; false when a number does not
// fit its digits.
bool FormatHead(int32_t version, int32_t build, int64_t size, std::string* out, std::string* error);
// The fields of a head text, checked as the download client checks them.
bool ParseHead(std::string_view text, HeadFields* out);

}  // namespace kst::dbtool
