// Whole listings of a key, for the commands that walk a tree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace kst::regtool {

// A key's subkey names and values in enumeration order; 0 or a Win32 code.
uint32_t ListSubkeys(const platform::RegKey& key, std::vector<std::string>* names);
uint32_t ListValues(const platform::RegKey& key, std::vector<platform::RegValue>* values);

// Opens each of `names` below `key` for reading and calls fn(child, name),
// skipping one deleted meanwhile; stops at the first non-zero result.
uint32_t ForEachSubkey(
    const platform::RegKey& key, const std::vector<std::string>& names,
    const std::function<uint32_t(const platform::RegKey&, const std::string&)>& fn);

}  // namespace kst::regtool
