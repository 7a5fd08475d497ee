// The container of the virus definition files qshn.dat and qshn2.dat: a body
// scrambled with a 4-byte XOR key, then the key, then the byte sum of the
// scrambled body as a little-endian 32-bit integer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kst::qsscan {

inline constexpr size_t kContainerTrailer = 8;

using ScrambleKey = std::array<uint8_t, 4>;

// Sum of the bytes, each unsigned, in a 32-bit integer that wraps.
uint32_t ByteSum(std::string_view bytes);

// The unscrambled body of a container image; nullopt when it has 8 bytes or
// fewer or the checksum differs.
std::optional<std::string> OpenContainer(std::string_view image);

// Reads a container file (others may not write it meanwhile) and opens it.
std::optional<std::string> ReadContainerFile(std::string_view path);

// The image of a container holding `body` (for the vendor tool and tests).
std::string SealContainer(std::string_view body, const ScrambleKey& key);

}  // namespace kst::qsscan
