// RC4 stream cipher as the .vxf format and the data files use it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kst::securefolder {

// The product always keys RC4 with exactly 128 bytes.
inline constexpr size_t kRc4KeySize = 128;
using Rc4Key = std::array<uint8_t, kRc4KeySize>;

// Key from key text: the text up to its first zero byte, cut at 128 bytes and
// zero-padded to 128 (the padding zeros are part of the key).
Rc4Key Rc4KeyFromText(std::string_view text);

// One running RC4 stream. Each instance owns its state, so separate streams
// may run on separate threads.
class Rc4 {
 public:
  explicit Rc4(const Rc4Key& key) : Rc4(key.data(), key.size()) {}
  // Any key length from 1 to 256 bytes.
  Rc4(const uint8_t* key, size_t length);

  // XORs the next `size` bytes of the key stream into `data`.
  void Apply(void* data, size_t size);

 private:
  // Held as 32-bit words, which measured faster than bytes in the inner loop.
  uint32_t s_[256];
  uint32_t x_ = 0;
  uint32_t y_ = 0;
};

}  // namespace kst::securefolder
