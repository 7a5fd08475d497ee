// Debugger output (OutputDebugString): diagnostic text for a developer, never
// shown to the user.
#pragma once

#include <string>
#include <string_view>

namespace kst::platform {

// Appends `text` as it stands to the debug output of the machine prefix,
// <prefix>/run/debug-output.txt (`tail -f` plays the debugger). Never fails
// the caller: text that cannot be written is dropped.
void OutputDebugString(std::string_view text);

// Host path of that output, for tools and tests.
std::string DebugOutputPath();

}  // namespace kst::platform
