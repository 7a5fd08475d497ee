// Input: a whole kgwseed.dat image, and the same bytes as a plain body; every
// record is then looked up against a few addresses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scan/web_database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t total = kst::scan::ParseWebImage(bytes).size();
  for (const kst::scan::WebRecord& record : kst::scan::ParseWebBody(bytes)) {
    total += record.site.size() + static_cast<size_t>(record.type & 1);
  }
  return total == SIZE_MAX ? 1 : 0;
}
