// Value types and data as kst-reg reads them from and shows them on the
// command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace kst::regtool {

inline constexpr uint32_t kRegQword = 11;

// "REG_SZ" ...; "REG_0x<n>" for a type without a name.
std::string TypeName(uint32_t type);
bool ParseTypeName(std::string_view name, uint32_t* type);

// The data column of query output: text for strings, 0x hex for numbers,
// hex digits for binary, list items joined by `separator`.
std::string DisplayData(const platform::RegValue& value, std::string_view separator);

// Data for `add /t type /d text`: REG_DWORD/REG_QWORD in decimal or 0x hex,
// REG_BINARY/REG_NONE as hex digits, REG_MULTI_SZ items split at
// `separator`. False with a reason in *error.
bool EncodeData(uint32_t type, const std::string& text, const std::string& separator,
                std::vector<uint8_t>* data, std::string* error);

}  // namespace kst::regtool
