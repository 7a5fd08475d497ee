// Paths cross the engine's interface in the ANSI code page (UTF-8 here) and
// are tested as UTF-16, as the engine's lookup takes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kst::qsscan {

// Longest path the engine tests, in UTF-16 units with the terminator.
inline constexpr size_t kMaxPathUnits = 260;

// UTF-8 to UTF-16; nullopt for malformed input or when the result and its
// terminator need more than `max_units`.
std::optional<std::u16string> WidenPath(std::string_view utf8, size_t max_units = kMaxPathUnits);

// UTF-16 to UTF-8; nullopt for an unpaired surrogate.
std::optional<std::string> NarrowPath(std::u16string_view utf16);

// The longest head of `text` of at most `max_bytes` bytes that does not end
// inside a multibyte character.
std::string_view CutAtCharacter(std::string_view text, size_t max_bytes);

}  // namespace kst::qsscan
