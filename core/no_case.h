// Comparisons without case, as Windows makes them for names and keys. Only
// ASCII letters fold; other bytes (UTF-8 included) compare as they are.
#pragma once

#include <string_view>

#include "platform/name_case.h"

namespace kst::core {

using platform::LowerAscii;

inline bool EqualNoCase(std::string_view a, std::string_view b) {
  return platform::EqualNoCaseAscii(a, b);
}

}  // namespace kst::core
