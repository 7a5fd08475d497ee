// printf-style formatting into a std::string, for log lines and messages
// built from format strings of the string table.
#pragma once

#include <string>

namespace kst::clean {

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kst::clean
