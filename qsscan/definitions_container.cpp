/*
 * Opens and seals the definitions container. OpenContainer splits off the 8-byte trailer and
 * compares the stored sum with the sum of the still scrambled body. Only when they match does it
 * XOR the body with the trailer's key. SealContainer builds the same layout from a plain body, and
 * ReadContainerFile reads a whole file and passes it to OpenContainer.
 */
#include "qsscan/definitions_container.h"

#include "platform/files.h"
#include "qsscan/file_bytes.h"

namespace kst::qsscan {
namespace {

void Scramble(std::string* bytes, const ScrambleKey& key) {
  // Byte i takes key byte i % 4; applying XOR twice with one key restores the input, so the same
  // routine both scrambles and unscrambles.
  for (size_t i = 0; i < bytes->size(); ++i)
    (*bytes)[i] = static_cast<char>((*bytes)[i] ^ key[i % 4]);
}

uint32_t ReadLe32(const char* p) {
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

}  // namespace

uint32_t ByteSum(std::string_view bytes) {
  uint32_t sum = 0;
  for (char c : bytes) sum += static_cast<uint8_t>(c);
  return sum;
}

std::optional<std::string> OpenContainer(std::string_view image) {
  if (image.size() <= kContainerTrailer) return std::nullopt;
  const size_t body_size = image.size() - kContainerTrailer;
  const std::string_view body = image.substr(0, body_size);
  // The key sits at body_size to body_size + 3 and the sum at body_size + 4 to body_size + 7; the
  // sum is checked before anything is unscrambled.
  if (ByteSum(body) != ReadLe32(image.data() + body_size + 4)) return std::nullopt;
  const ScrambleKey key = {
      static_cast<uint8_t>(image[body_size]), static_cast<uint8_t>(image[body_size + 1]),
      static_cast<uint8_t>(image[body_size + 2]), static_cast<uint8_t>(image[body_size + 3])};
  std::string text(body);
  Scramble(&text, key);
  return text;
}

std::optional<std::string> ReadContainerFile(std::string_view path) {
  // Others may read the file meanwhile but not change it.
  const auto image = FileBytes::Read(path, platform::kShareRead, UINT64_MAX);
  if (!image) return std::nullopt;
  return OpenContainer(image->view());
}

std::string SealContainer(std::string_view body, const ScrambleKey& key) {
  std::string image(body);
  Scramble(&image, key);
  const uint32_t sum = ByteSum(image);
  image.append(reinterpret_cast<const char*>(key.data()), key.size());
  for (int shift = 0; shift < 32; shift += 8) image += static_cast<char>(sum >> shift & 0xFF);
  return image;
}

}  // namespace kst::qsscan
