#include "platform/short_name.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>

#include "platform/name_case.h"

namespace kst::platform {
namespace {

bool IsForbidden83(char c) {
  return std::string_view("*?<>|\"+=,;[]/\\:").find(c) != std::string_view::npos;
}

// One part (base or extension) of an alias: spaces, periods and characters
// DOS cannot hold dropped, + , ; = [ ] turned into '_', upper case.
std::string AliasPart(std::string_view part, size_t limit) {
  std::string out;
  for (char c : part) {
    if (out.size() == limit) break;
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F || c == '.') continue;
    if (std::string_view("+,;=[]").find(c) != std::string_view::npos) {
      out.push_back('_');
    } else if (!IsForbidden83(c)) {
      out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c);
    }
  }
  return out;
}

struct AliasStem {
  std::string base;  // up to 6 characters
  std::string ext;   // up to 3 characters
};

AliasStem StemOf(std::string_view name) {
  // Leading periods are not an extension separator (".profile" -> "PROFIL~1").
  size_t start = name.find_first_not_of('.');
  std::string_view body = start == std::string_view::npos ? std::string_view() : name.substr(start);
  size_t dot = body.rfind('.');
  AliasStem stem;
  stem.base = AliasPart(body.substr(0, dot), 6);
  if (dot != std::string_view::npos) stem.ext = AliasPart(body.substr(dot + 1), 3);
  if (stem.base.empty()) {
    // Nothing DOS can show (e.g. a name in another script): a stable hash stands in.
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", h & 0xFFFF);
    stem.base = hex;
  }
  return stem;
}

}  // namespace

bool IsShortNameValid(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (std::string_view part : {base, ext}) {
    for (char c : part) {
      unsigned char u = static_cast<unsigned char>(c);
      if (u <= 0x20 || u >= 0x7F || c == '.' || IsForbidden83(c)) return false;
    }
  }
  return true;
}

std::vector<std::string> ShortNamesOfFolder(const std::vector<std::string>& names) {
  std::vector<std::string> out(names.size());
  std::set<std::string> taken;  // upper case
  std::vector<size_t> needing;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == "." || names[i] == "..") continue;
    if (IsShortNameValid(names[i])) {
      taken.insert(UpperAscii(names[i]));
    } else {
      needing.push_back(i);
    }
  }
  std::sort(needing.begin(), needing.end(), [&](size_t a, size_t b) {
    int c = CompareNamesNoCase(names[a], names[b]);
    return c != 0 ? c < 0 : names[a] < names[b];
  });
  // Numbers go up per stem, so a folder of many similar names stays linear.
  std::map<std::string, uint32_t> next_number;
  for (size_t index : needing) {
    AliasStem stem = StemOf(names[index]);
    uint32_t& first = next_number[stem.base + "." + stem.ext];
    for (uint32_t n = first + 1;; ++n) {
      std::string tail = "~" + std::to_string(n);
      std::string alias = stem.base.substr(0, std::min(stem.base.size(), 8 - tail.size())) + tail;
      if (!stem.ext.empty()) alias += "." + stem.ext;
      if (taken.insert(alias).second) {
        out[index] = alias;
        first = n;
        break;
      }
    }
  }
  return out;
}

}  // namespace kst::platform
