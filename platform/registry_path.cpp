/*
 * Checks and normalizes registry key and value names. Subkey arguments are split on backslashes
 * and checked against the per-name character limits, and names are folded to upper case so they
 * can be compared without case. Paths are also joined and measured by depth. Counting and folding
 * both walk UTF-8 with Utf8SequenceLength and pass undecodable bytes through one at a time.
 */
#include "platform/registry_path.h"

#include <algorithm>

#include "platform/name_case.h"
#include "platform/win_error.h"

namespace kst::platform::regpath {
namespace {

// Characters as Windows counts them for its limits; a stray byte counts as one.
size_t CountChars(std::string_view text) {
  size_t n = 0;
  uint32_t cp;
  // A byte that Utf8SequenceLength cannot decode yields 0, so max forces a one-byte step. The
  // two-byte "é" counts as one character, and so does a lone stray byte.
  for (size_t i = 0; i < text.size(); ++n) i += std::max<size_t>(1, Utf8SequenceLength(text, i, &cp));
  return n;
}

// Encodes one code point as one to four UTF-8 bytes; for example, 0xE9 gives 0xC3 0xA9.
void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

uint32_t SplitSubkey(std::string_view subkey, std::vector<std::string_view>* names) {
  names->clear();
  if (subkey.empty()) return kErrorSuccess;
  if (subkey.front() == '\\') return kErrorBadPathname;
  // Only one trailing backslash is dropped, so "a\b\" gives "a" and "b", while "a\b\\" leaves an
  // empty last name and fails with kErrorBadPathname.
  if (subkey.back() == '\\') subkey.remove_suffix(1);
  size_t start = 0;
  while (true) {
    size_t end = subkey.find('\\', start);
    std::string_view name = subkey.substr(start, end == std::string_view::npos ? end : end - start);
    if (name.empty()) return kErrorBadPathname;
    if (name.find('\0') != std::string_view::npos || CountChars(name) > kMaxKeyNameChars)
      return kErrorInvalidParameter;
    names->push_back(name);
    if (end == std::string_view::npos) return kErrorSuccess;
    start = end + 1;
  }
}

uint32_t CheckValueName(std::string_view name) {
  if (name.find('\0') != std::string_view::npos || CountChars(name) > kMaxValueNameChars)
    return kErrorInvalidParameter;
  return kErrorSuccess;
}

std::string FoldName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const auto b0 = static_cast<unsigned char>(name[i]);
    if (b0 < 0x80) {
      // ASCII takes a fast path in which only a to z change; every other ASCII byte, NUL included,
      // is copied as it is.
      out.push_back(b0 >= 'a' && b0 <= 'z' ? static_cast<char>(b0 - 0x20) : name[i]);
      ++i;
      continue;
    }
    uint32_t cp;
    size_t len = Utf8SequenceLength(name, i, &cp);
    // An invalid sequence is copied byte for byte, so names with the same raw bytes still fold
    // equal.
    if (len == 0) {
      out.push_back(name[i++]);
      continue;
    }
    AppendUtf8(UpcaseCodePoint(cp), &out);
    i += len;
  }
  return out;
}

std::string JoinKeyPath(std::string_view parent, std::string_view child) {
  if (parent.empty()) return std::string(child);
  if (child.empty()) return std::string(parent);
  std::string out;
  out.reserve(parent.size() + 1 + child.size());
  out.append(parent).push_back('\\');
  out.append(child);
  return out;
}

size_t KeyDepth(std::string_view path) {
  if (path.empty()) return 0;
  size_t n = 1;
  // Counts backslashes plus one, so "a\b\c" has depth 3; a trailing backslash would count an extra
  // empty name.
  for (char c : path) n += c == '\\';
  return n;
}

}  // namespace kst::platform::regpath
