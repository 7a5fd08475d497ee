// Input: a whole kgseed.dat image. The loader must stay inside its buffers
// whatever the framing claims, and the sample test must stay inside the
// database for every loaded entry.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scan/byte_source.h"
#include "scan/database_body.h"
#include "scan/threat_database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view image(reinterpret_cast<const char*>(data), size);
  const kst::scan::ThreatLists lists = kst::scan::ParseThreatImage(image);
  // The same bytes as a plain body reach the record parser directly, so the
  // fuzzer need not find the cipher to exercise it.
  const kst::scan::ThreatLists plain = kst::scan::ParseThreatBody(image);
  size_t total = 0;
  for (const auto* l :
       {&lists.threat_names, &plain.threat_names, &plain.tracking_cookies, &plain.registry}) {
    for (const auto& record : *l) total += record.name.size() + record.description.size();
  }
  return total == SIZE_MAX ? 1 : 0;
}
