// Registry export files ("Windows Registry Editor Version 5.00"): UTF-8 text
// with CRLF line ends.
#pragma once

#include <string>

#include "platform/registry.h"

namespace kst::regtool {

inline constexpr char kRegFileHeader[] = "Windows Registry Editor Version 5.00\r\n";

// "[HKEY_CURRENT_USER\Software\X]\r\n"
std::string RegFileKeyLine(const std::string& full_key_name);

// One value, e.g. "\"name\"=\"text\"\r\n", "@=dword:00000001\r\n" or a
// hex(n) line wrapped at 80 columns. Strings the quoted form cannot carry
// whole (no closing NUL, a NUL or line break inside) are written as hex.
std::string RegFileValueLines(const platform::RegValue& value);

}  // namespace kst::regtool
