// Any text as a Windows path or a search pattern: parsing never yields a
// component that could leave its folder, formatting and parsing again gives
// the same path, and matching always ends.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/win_path.h"

using namespace kst::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t split = text.find('\n');
  std::string_view first = text.substr(0, split);
  std::string_view second =
      split == std::string_view::npos ? std::string_view() : text.substr(split + 1);

  for (bool wildcards : {false, true}) {
    WinPath parsed;
    if (ParseWinPath(first, "C:\\work\\dir", wildcards, &parsed) != 0) continue;
    for (const std::string& part : parsed.parts) {
      if (part.empty() || part == "." || part == ".." ||
          part.find_first_of(std::string_view("\\/\0", 3)) != std::string::npos) {
        std::abort();
      }
    }
    WinPath again;
    std::string formatted = FormatWinPath(parsed);
    if (ParseWinPath(formatted, "C:\\", wildcards, &again) != 0) std::abort();
    if (again.drive != parsed.drive || again.parts != parsed.parts) std::abort();
  }
  bool matched = MatchesWildcard(first, second);
  if (!MatchesWildcard("*", second)) std::abort();
  (void)matched;
  return 0;
}
