#include "securefolder/rc4.h"

namespace kst::securefolder {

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
  // The plain byte-wise loop: measured faster here than gathering key-stream
  // bytes into words, since each step waits on the previous swap anyway.
  for (size_t i = 0; i < size; ++i) {
    x = (x + 1) & 0xFF;
    const uint32_t tx = s[x];
    y = (y + tx) & 0xFF;
    const uint32_t ty = s[y];
    s[x] = ty;
    s[y] = tx;
    p[i] ^= static_cast<uint8_t>(s[(tx + ty) & 0xFF]);
  }
  x_ = x;
  y_ = y;
}

}  // namespace kst::securefolder
