// The string codec for secrets kept in settings: RC4, then the base64 variant.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "securefolder/rc4.h"

namespace kst::securefolder {

// Each call runs a fresh key schedule, so sealing is deterministic per key.
std::string SealText(const void* bytes, size_t size, const Rc4Key& key);
inline std::string SealText(std::string_view bytes, const Rc4Key& key) {
  return SealText(bytes.data(), bytes.size(), key);
}

// The bytes that SealText sealed (may hold zero bytes).
std::string UnsealText(std::string_view text, const Rc4Key& key);

}  // namespace kst::securefolder
