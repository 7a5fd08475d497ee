#include "platform/registry_sddl.h"

#include <array>

namespace kst::platform::regsddl {
namespace {

constexpr std::string_view kParts = "OGDS";  // also the order they are written in

// Splits SDDL into its four parts (body after "X:"); false when malformed:
// a part twice, text before the first part, an empty owner or group, or an
// access list whose entries are not "(...)" groups of six or more fields.
bool SplitSddl(std::string_view sddl, std::array<std::string_view, 4>* parts,
               std::array<bool, 4>* present) {
  parts->fill({});
  present->fill(false);
  size_t i = 0;
  while (i < sddl.size()) {
    if (i + 1 >= sddl.size() || sddl[i + 1] != ':') return false;
    size_t which = kParts.find(sddl[i]);
    if (which == std::string_view::npos || (*present)[which]) return false;
    size_t start = i + 2;
    size_t end = start;
    int depth = 0;
    // A part ends at the next "X:" outside parentheses.
    while (end < sddl.size()) {
      char c = sddl[end];
      if (c == '(') {
        if (++depth > 1) return false;
      } else if (c == ')') {
        if (--depth < 0) return false;
      } else if (depth == 0 && end + 1 < sddl.size() && sddl[end + 1] == ':' &&
                 kParts.find(c) != std::string_view::npos) {
        break;
      }
      ++end;
    }
    if (depth != 0) return false;
    std::string_view body = sddl.substr(start, end - start);
    if (which < 2) {
      if (body.empty() || body.find_first_of("()") != std::string_view::npos) return false;
    } else {
      size_t first = body.find('(');
      std::string_view aces = first == std::string_view::npos ? "" : body.substr(first);
      if (body.substr(0, first).find(')') != std::string_view::npos) return false;
      for (size_t a = 0; a < aces.size();) {
        if (aces[a] != '(') return false;
        size_t close = aces.find(')', a);
        std::string_view ace = aces.substr(a + 1, close - a - 1);
        size_t fields = 1;
        for (char c : ace) fields += c == ';';
        if (fields < 6) return false;
        a = close + 1;
      }
    }
    (*parts)[which] = body;
    (*present)[which] = true;
    i = end;
  }
  return true;
}

}  // namespace

bool MergeSddl(std::string_view stored, std::string_view update, std::string* merged) {
  std::array<std::string_view, 4> old_parts, new_parts;
  std::array<bool, 4> old_present, new_present;
  if (update.empty() || !SplitSddl(update, &new_parts, &new_present)) return false;
  if (!SplitSddl(stored, &old_parts, &old_present)) old_present.fill(false);
  merged->clear();
  for (size_t k = 0; k < kParts.size(); ++k) {
    bool take_new = new_present[k];
    if (!take_new && !old_present[k]) continue;
    merged->push_back(kParts[k]);
    merged->push_back(':');
    merged->append(take_new ? new_parts[k] : old_parts[k]);
  }
  return true;
}

}  // namespace kst::platform::regsddl
