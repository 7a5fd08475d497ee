// The built-in string table as data, sorted by number.
#pragma once

#include <cstdint>
#include <span>

namespace kst::core {

struct BuiltinStringEntry {
  uint32_t id;
  const char* text;
};

std::span<const BuiltinStringEntry> BuiltinStringTable();

}  // namespace kst::core
