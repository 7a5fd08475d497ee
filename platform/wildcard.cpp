// Wildcard matching as the file search of Windows does it: the pattern is
// first rewritten into the DOS forms of * ? and . (so "*.*" also matches
// names without a dot and "a?.txt" also matches "a.txt"), then run as a
// small NFA over the name's code points.
#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "platform/name_case.h"

namespace kst::platform {
namespace {

enum Token : uint32_t {
  kStar = 0x80000000u,  // any run of characters
  kDosStar,             // any run that does not take the name's last '.'
  kDosQm,               // one character; nothing at a '.' or the end
  kDosDot,              // a '.', or nothing at the end
};

std::vector<uint32_t> CodePoints(std::string_view text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) out.push_back(UpcaseCodePoint(DecodeCodePoint(text, &i)));
  return out;
}

std::vector<uint32_t> DosPattern(std::string_view pattern) {
  std::vector<uint32_t> raw = CodePoints(pattern);
  std::vector<uint32_t> out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    uint32_t next = i + 1 < raw.size() ? raw[i + 1] : 0;
    bool at_end = i + 1 == raw.size();
    if (raw[i] == '?') {
      out.push_back(kDosQm);
    } else if (raw[i] == '*') {
      out.push_back(next == '.' ? kDosStar : kStar);
    } else if (raw[i] == '.' && (at_end || next == '?' || next == '*')) {
      out.push_back(kDosDot);
    } else {
      out.push_back(raw[i]);
    }
  }
  return out;
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  const std::vector<uint32_t> p = DosPattern(pattern);
  const std::vector<uint32_t> n = CodePoints(name);
  size_t last_dot = n.size();
  for (size_t i = 0; i < n.size(); ++i) {
    if (n[i] == '.') last_dot = i;
  }
  const size_t states = p.size() + 1;
  std::vector<char> current(states, 0), next(states, 0);

  // Adds the states reachable without taking a character at name position `pos`.
  auto close = [&](std::vector<char>& set, size_t pos) {
    bool at_dot_or_end = pos == n.size() || n[pos] == '.';
    for (size_t i = 0; i < p.size(); ++i) {
      if (!set[i]) continue;
      uint32_t t = p[i];
      if (t == kStar || t == kDosStar || (t == kDosQm && at_dot_or_end) ||
          (t == kDosDot && pos == n.size())) {
        set[i + 1] = 1;
      }
    }
  };

  current[0] = 1;
  close(current, 0);
  for (size_t pos = 0; pos < n.size(); ++pos) {
    std::fill(next.begin(), next.end(), 0);
    uint32_t c = n[pos];
    bool any = false;
    for (size_t i = 0; i < p.size(); ++i) {
      if (!current[i]) continue;
      uint32_t t = p[i];
      size_t to = states;  // none
      if (t == kStar) {
        to = i;
      } else if (t == kDosStar) {
        if (c != '.' || pos != last_dot) to = i;
      } else if (t == kDosQm) {
        if (c != '.') to = i + 1;
      } else if (t == kDosDot) {
        if (c == '.') to = i + 1;
      } else if (t == c) {
        to = i + 1;
      }
      if (to < states) {
        next[to] = 1;
        any = true;
      }
    }
    if (!any) return false;
    close(next, pos + 1);
    current.swap(next);
  }
  return current[p.size()] != 0;
}

}  // namespace kst::platform
