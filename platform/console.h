// The program's console: whether a person types at it, and reading what they
// type, also without showing it (a password).
#pragma once

#include <string>

namespace kst::platform {

// True when standard input is a terminal.
bool StdinIsTerminal();

// Reads one line from standard input, without its line break. With `hidden`
// and a terminal, what is typed is not shown (a line break is shown once the
// line is read). False at the end of input.
bool ReadConsoleLine(std::string* line, bool hidden);

}  // namespace kst::platform
