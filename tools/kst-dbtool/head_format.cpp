/*
 * Writes the fixed-width head text. For version 12, build 396 and size 123456 it gives
 * "++++++000012;3456;396;0;000123456;######", where the second field is the size modulo 10000.
 */
#include "tools/kst-dbtool/head_format.h"

#include <cstdio>

namespace kst::dbtool {
bool FormatHead(int32_t version, int32_t build, int64_t size, std::string* out,
                std::string* error) {
  if (version < 0 || version > 999'999 || build < 0 || build > 999 || size < 0 ||
      size > 999'999'999) {
    *error = "version (6 digits), build (3 digits) or size (9 digits) out of range";
    return false;
  }
  char text[64];
  std::snprintf(text, sizeof(text), "++++++%06d;%04d;%03d;0;%09lld;######", version,
                static_cast<int>(size % 10'000), build, static_cast<long long>(size));
  *out = text;
  return true;
}

}  // namespace kst::dbtool
