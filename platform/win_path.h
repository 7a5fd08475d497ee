// Windows paths taken apart, independent of any host: drive letter,
// components, "." and ".." applied, and the name rules of Windows checked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kst::platform {

struct WinPath {
  char drive = 'C';                 // upper case
  std::vector<std::string> parts;   // below the drive root, never "." or ".."
  bool trailing_separator = false;  // the text ended in "\" below the root
};

// Longest component and path we accept; longer input is refused, never cut.
inline constexpr size_t kMaxComponentBytes = 255;
inline constexpr size_t kMaxPathBytes = 32767;

// Parses "C:\a\b", "c:/a/b", "\a" (root of the current drive), "C:a" (relative
// on drive C), "a\b" (relative) and "\\?\C:\a" against `current_dir`, a full
// path such as "C:\" or "C:\work". ".." stops at the drive root. The last
// component loses trailing spaces and periods, as Windows does, unless it may
// hold wildcards. Returns 0, or the Win32 error: 3 for empty or unsupported
// forms (UNC, devices), 123 for characters Windows refuses in names, 206 for
// a component or path that is too long.
uint32_t ParseWinPath(std::string_view path, std::string_view current_dir, bool wildcards_in_last,
                      WinPath* out);

// "C:\a\b", "C:\" at the root; the trailing "\" only when asked and kept.
std::string FormatWinPath(const WinPath& path, bool keep_trailing_separator = false);

}  // namespace kst::platform
