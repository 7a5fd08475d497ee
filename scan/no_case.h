// Comparisons without case as the system code page makes them. The code page
// is UTF-8, whose multibyte sequences have no case of their own here, so
// only ASCII letters fold.
#pragma once

#include <string_view>

namespace kst::scan {

constexpr char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

constexpr bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

}  // namespace kst::scan
