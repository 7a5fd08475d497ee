// MD5 digests and their lower-case hex rendering.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kst::securefolder {

using Md5Digest = std::array<uint8_t, 16>;

Md5Digest Md5(const void* data, size_t size);
inline Md5Digest Md5(std::string_view text) { return Md5(text.data(), text.size()); }

// 32 lower-case hex digits ("%02x" per byte); c_str() supplies the terminator
// of the 33-byte text that stored records hold.
std::string Md5Hex(const void* data, size_t size);
inline std::string Md5Hex(std::string_view text) { return Md5Hex(text.data(), text.size()); }

// Hex rendering of a digest already computed.
std::string DigestHex(const Md5Digest& digest);

}  // namespace kst::securefolder
