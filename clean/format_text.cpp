#include "clean/format_text.h"

#include <cstdarg>
#include <cstdio>

#include "core/placeholders.h"

namespace kst::clean {

std::string FormatText(const char* format, ...) {
  // A text that printf must not be given ("%n" above all) is shown as it is.
  if (!core::PlaceholderSignature(format)) return format;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(length));
  }
  va_end(again);
  return text;
}

}  // namespace kst::clean
