// The printf placeholders of a text from the string table, so that a
// translated text is used only where it takes exactly the arguments the
// program passes for the built-in one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kst::core {

// One letter per argument the text's placeholders consume, in order: 'i'
// int (also char, short, '*' widths), 'l' long, 'q' long long, 'z' size_t
// and the like, 'd' double, 'D' long double, 's' string, 'w' wide string,
// 'p' pointer.
// nullopt for a text that printf must not be given: a "%n", or a
// placeholder that is cut off or not one printf knows.
std::optional<std::string> PlaceholderSignature(std::string_view text);

// True when `translated` may be formatted with the arguments of `builtin`.
bool SamePlaceholders(std::string_view builtin, std::string_view translated);

}  // namespace kst::core
