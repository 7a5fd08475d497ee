// Passwords that scripts hand to the tools in a file, so they never stand on
// a command line where other users could read them.
#pragma once

#include <string>

namespace kst::tools {

// The first line of the file at a Windows path, without its line break.
// False when the file cannot be read.
bool ReadPasswordFile(const std::string& path, std::string* password);

}  // namespace kst::tools
