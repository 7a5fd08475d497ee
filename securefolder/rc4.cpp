#include "securefolder/rc4.h"

#include <bit>
#include <cstring>

namespace kst::securefolder {

// The word-wide XOR in Apply puts the first stream byte in the lowest byte.
static_assert(std::endian::native == std::endian::little);

Rc4Key Rc4KeyFromText(std::string_view text) {
  Rc4Key key{};
  size_t n = 0;
  while (n < text.size() && n < key.size() && text[n] != '\0') {
    key[n] = static_cast<uint8_t>(text[n]);
    ++n;
  }
  return key;
}

Rc4::Rc4(const uint8_t* key, size_t length) {
  for (uint32_t i = 0; i < 256; ++i) s_[i] = i;
  uint32_t j = 0;
  size_t k = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t t = s_[i];
    j = (j + t + key[k]) & 0xFF;
    s_[i] = s_[j];
    s_[j] = t;
    if (++k == length) k = 0;
  }
}

void Rc4::Apply(void* data, size_t size) {
  uint8_t* p = static_cast<uint8_t*>(data);
  uint32_t x = x_;
  uint32_t y = y_;
  uint32_t* s = s_;
  auto next = [&]() -> uint32_t {
    x = (x + 1) & 0xFF;
    const uint32_t tx = s[x];
    y = (y + tx) & 0xFF;
    const uint32_t ty = s[y];
    s[x] = ty;
    s[y] = tx;
    return s[(tx + ty) & 0xFF];
  };
  // Eight key-stream bytes are gathered into one word so the XOR and the
  // store touch memory once per eight bytes.
  while (size >= 8) {
    uint64_t block;
    std::memcpy(&block, p, 8);
    uint64_t ks = next();
    ks |= static_cast<uint64_t>(next()) << 8;
    ks |= static_cast<uint64_t>(next()) << 16;
    ks |= static_cast<uint64_t>(next()) << 24;
    ks |= static_cast<uint64_t>(next()) << 32;
    ks |= static_cast<uint64_t>(next()) << 40;
    ks |= static_cast<uint64_t>(next()) << 48;
    ks |= static_cast<uint64_t>(next()) << 56;
    block ^= ks;
    std::memcpy(p, &block, 8);
    p += 8;
    size -= 8;
  }
  while (size > 0) {
    *p++ ^= static_cast<uint8_t>(next());
    --size;
  }
  x_ = x;
  y_ = y;
}

}  // namespace kst::securefolder
