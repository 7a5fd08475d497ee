// Input: a definitions container. Its text (when the checksum holds) and the
// raw bytes as a text both go through the pair parser, without the leading
// pairs dropped for the raw bytes so that short inputs reach the index.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qsscan/definitions.h"
#include "qsscan/definitions_container.h"
#include "qsscan/signature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  kst::qsscan::Definitions definitions;
  if (auto text = kst::qsscan::OpenContainer(bytes)) definitions.Parse(*text);
  size_t total = definitions.size();
  kst::qsscan::SignatureIndex index;
  uint32_t n = 0;
  kst::qsscan::ForEachDefinitionPair(bytes, [&](std::string_view signature, std::string_view name) {
    if (auto parsed = kst::qsscan::ParseSignature(signature)) index.Insert(*parsed, n);
    ++n;
    total += name.size();
  });
  kst::qsscan::ForEachDefinitionPair(bytes, [&](std::string_view signature, std::string_view) {
    if (auto parsed = kst::qsscan::ParseSignature(signature))
      total += index.Find(*parsed).value_or(0);
  });
  return total == SIZE_MAX ? 1 : 0;
}
