/*
 * Reduces a printf format to one letter per consumed argument. It scans each '%' through flags,
 * width, precision, length and conversion, and refuses any format it cannot account for.
 * SamePlaceholders compares two such reductions. For example, "%5.*ld %s" gives "ils": the '*'
 * precision adds 'i', "ld" adds 'l', and "%s" adds 's'.
 */
#include "core/placeholders.h"

#include <cstring>

namespace kst::core {

std::optional<std::string> PlaceholderSignature(std::string_view text) {
  std::string signature;
  size_t i = 0;
  // Reading past the end gives '\0', so a format cut off after '%' reaches the conversion check
  // instead of indexing out of range.
  const auto at = [&](size_t k) { return k < text.size() ? text[k] : '\0'; };
  while ((i = text.find('%', i)) != std::string_view::npos) {
    ++i;
    if (at(i) == '%') {
      ++i;
      continue;
    }
    // Positional arguments ("%1$s") would let a text take them in any order.
    while (at(i) != '\0' && std::strchr("-+ #0'", at(i))) ++i;
    if (at(i) == '*') {
      signature += 'i';
      ++i;
    }
    while (at(i) >= '0' && at(i) <= '9') ++i;
    if (at(i) == '$') return std::nullopt;
    if (at(i) == '.') {
      ++i;
      if (at(i) == '*') {
        signature += 'i';
        ++i;
      }
      while (at(i) >= '0' && at(i) <= '9') ++i;
    }
    char size = 'i';
    if (at(i) == 'h') {
      i += at(i + 1) == 'h' ? 2 : 1;  // promoted to int all the same
    } else if (at(i) == 'l') {
      size = at(i + 1) == 'l' ? 'q' : 'l';
      i += size == 'q' ? 2 : 1;
    } else if (at(i) == 'q') {
      size = 'q';
      ++i;
    } else if (at(i) == 'j' || at(i) == 'z' || at(i) == 't') {
      size = 'z';
      ++i;
    } else if (at(i) == 'L') {
      size = 'D';
      ++i;
    }
    const char conversion = at(i++);
    // strchr would match '\0' against the terminator of its set, so the end of the text is refused
    // before the lookups below.
    if (conversion == '\0') return std::nullopt;
    if (std::strchr("diouxXc", conversion)) {
      if (size == 'D') return std::nullopt;
      signature += size;
    } else if (std::strchr("fFeEgGaA", conversion)) {
      signature += size == 'D' ? 'D' : 'd';
    } else if (conversion == 's') {
      signature += size == 'l' ? 'w' : 's';
    } else if (conversion == 'p') {
      signature += 'p';
    } else {
      return std::nullopt;  // %n above all
    }
  }
  return signature;
}

bool SamePlaceholders(std::string_view builtin, std::string_view translated) {
  const std::optional<std::string> wanted = PlaceholderSignature(builtin);
  // A built-in text that is itself refused makes every translation unusable, even one that is
  // refused the same way.
  return wanted && PlaceholderSignature(translated) == wanted;
}

}  // namespace kst::core
