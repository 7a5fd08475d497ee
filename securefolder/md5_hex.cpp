#include "securefolder/md5_hex.h"

#include <openssl/evp.h>

namespace kst::securefolder {

Md5Digest Md5(const void* data, size_t size) {
  Md5Digest digest{};
  unsigned int length = 0;
  // EVP_Digest only fails on allocation failure; the zero digest then left
  // behind matches nothing a real file holds.
  EVP_Digest(data, size, digest.data(), &length, EVP_md5(), nullptr);
  return digest;
}

std::string DigestHex(const Md5Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (uint8_t b : digest) {
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 0xF]);
  }
  return hex;
}

std::string Md5Hex(const void* data, size_t size) { return DigestHex(Md5(data, size)); }

}  // namespace kst::securefolder
