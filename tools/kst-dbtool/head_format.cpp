#include "tools/kst-dbtool/head_format.h"

#include <cstdio>
#include <cstdlib>

namespace kst::dbtool {
namespace {

int64_t Digits(std::string_view text, size_t from, size_t count) {
  return std::atoll(std::string(text.substr(from, count)).c_str());
}

}  // namespace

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

bool ParseHead(std::string_view text, HeadFields* out) {
  if (text.size() < 40 || !text.starts_with("++++++") || !text.ends_with("######")) return false;
  if (text[12] != ';' || text[17] != ';' || text[21] != ';' || text[33] != ';') return false;
  out->version = static_cast<int32_t>(Digits(text, 6, 6));
  out->size_check = static_cast<int32_t>(Digits(text, 13, 4));
  out->build = static_cast<int32_t>(Digits(text, 18, 3));
  out->size = Digits(text, 24, 9);
  return true;
}

}  // namespace kst::dbtool
