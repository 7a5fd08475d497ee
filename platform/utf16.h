// UTF-8 (this system's ANSI code page) to and from UTF-16 (the wide
// interfaces: device paths, QueryDosDeviceW).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kst::platform {

// Strict: nullopt for malformed UTF-8 or an unpaired surrogate.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);
std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16);

// Lossy: what cannot be converted becomes U+FFFD.
std::u16string Utf8ToUtf16Lossy(std::string_view utf8);
std::string Utf16ToUtf8Lossy(std::u16string_view utf16);

}  // namespace kst::platform
