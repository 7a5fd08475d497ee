// Registry entries of the threat database: a line written like a line of a
// registry export, '[' root '\' subkey ']' "value"="data".
#pragma once

#include <string>
#include <string_view>

#include "platform/registry.h"

namespace kst::scan {

struct RegistryLine {
  platform::RegRoot root = platform::RegRoot::kLocalMachine;
  std::string subkey;
  std::string value_name;
  std::string data;
};

// The first ']' must stand at index 20 or later; only the local-machine and
// current-user roots are known; value name and data must not be empty. False
// for a line that can never match.
bool ParseRegistryLine(std::string_view line, RegistryLine* out);

// True when the named value exists and holds the line's data, compared
// without case (whatever the value's registry type).
bool RegistryEntryTest(std::string_view line);

// Deletes the named value whatever its data; true when it was deleted.
bool RegistryEntryRemove(std::string_view line);

}  // namespace kst::scan
