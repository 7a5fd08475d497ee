// Key paths and names of the Registry port, shared by every backend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kst::platform::regpath {

// The limits Windows puts on names, in characters, and on nesting.
inline constexpr size_t kMaxKeyNameChars = 255;
inline constexpr size_t kMaxValueNameChars = 16383;
inline constexpr size_t kMaxKeyDepth = 512;

// Splits a subkey argument ("a\b\c", one trailing "\" allowed) into names.
// Returns 0, or the code the Reg* call reports: 161 for a leading "\" or an
// empty name, 87 for a name that is too long or holds a NUL.
uint32_t SplitSubkey(std::string_view subkey, std::vector<std::string_view>* names);

// 0, or 87 for a value name that is too long or holds a NUL.
uint32_t CheckValueName(std::string_view name);

// The form names are compared in: upper case (name_case.h rules). Bytes that
// are not valid UTF-8 stay as they are.
std::string FoldName(std::string_view name);

// "parent\child", or the non-empty one of the two.
std::string JoinKeyPath(std::string_view parent, std::string_view child);

// Number of names in a key path ("" has none).
size_t KeyDepth(std::string_view path);

}  // namespace kst::platform::regpath
