/*
 * Formats a GUID as braced upper-case hex text and hashes it for unordered containers.
 */
#include <cstdio>

#include "platform/com.h"

namespace kst::platform {

std::string GuidToString(const Guid& g) {
  // Room for the 38 characters of the braced form and its NUL.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1,
                g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
                g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

size_t GuidHash::operator()(const Guid& g) const noexcept {
  uint64_t h = static_cast<uint64_t>(g.data1) << 32 | static_cast<uint64_t>(g.data2) << 16 | g.data3;
  // Mixes in each data4 byte, multiplying before each xor.
  for (uint8_t b : g.data4) h = h * 1099511628211ULL ^ b;
  return static_cast<size_t>(h);
}

}  // namespace kst::platform
