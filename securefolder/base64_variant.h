// The base64 variant of sealed texts: standard grouping and "=" padding over
// the alphabet a-z A-Z 0-9 + * (lower case first, "*" in place of "/").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kst::securefolder {

std::string EncodeBase64Variant(const void* data, size_t size);

// Skips every character outside the alphabet, padding included; a final
// group of two or three characters yields the one or two bytes it covers.
std::string DecodeBase64Variant(std::string_view text);

}  // namespace kst::securefolder
