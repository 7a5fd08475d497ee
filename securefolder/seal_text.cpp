/*
 * Seals bytes with an RC4 stream freshly keyed on every call and then encodes them in the base64
 * variant; unsealing decodes and then applies the same stream.
 */
#include "securefolder/seal_text.h"

#include "securefolder/base64_variant.h"

namespace kst::securefolder {

std::string SealText(const void* bytes, size_t size, const Rc4Key& key) {
  std::string buffer(static_cast<const char*>(bytes), size);
  Rc4(key).Apply(buffer.data(), buffer.size());
  return EncodeBase64Variant(buffer.data(), buffer.size());
}

std::string UnsealText(std::string_view text, const Rc4Key& key) {
  std::string bytes = DecodeBase64Variant(text);
  Rc4(key).Apply(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace kst::securefolder
