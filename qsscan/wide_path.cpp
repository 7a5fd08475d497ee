/*
 * Converts paths between the UTF-8 interface and UTF-16, with a length limit, and cuts UTF-8 text
 * without splitting a character.
 */
#include "qsscan/wide_path.h"

#include <cstdint>

#include "platform/utf16.h"

namespace kst::qsscan {

std::optional<std::u16string> WidenPath(std::string_view utf8, size_t max_units) {
  std::optional<std::u16string> out = platform::Utf8ToUtf16(utf8);
  // The terminator counts against the limit. With the default of 260, a 259-unit path passes and a
  // 260-unit path fails.
  if (!out || out->size() + 1 > max_units) return std::nullopt;
  return out;
}

std::optional<std::string> NarrowPath(std::u16string_view utf16) {
  return platform::Utf16ToUtf8(utf16);
}

std::string_view CutAtCharacter(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  size_t end = max_bytes;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace kst::qsscan
