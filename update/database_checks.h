// The checks a downloaded file must pass before it replaces an installed one.
// Each reads only the file at `path`; a file that cannot be read fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kst::update {

// Threat database: at least 1,024 bytes; 0xF4 at size - 69 followed by the
// body offset B with 1 <= B < size; 0xF4 at B followed by the body length L;
// and B + L + 74 equal to the size.
bool ThreatDatabaseStructureOk(std::string_view path);

// Website database: 0xF4 first, the body length n (not negative) after it,
// and 0xF4 at 5 + n, inside the file.
bool WebDatabaseStructureOk(std::string_view path);

// Virus definitions: longer than 8 bytes, and the sum of every byte but the
// last 8 (unsigned, in 32 bits) equals the little-endian integer in the last 4.
bool VerifyDefinitions(std::string_view path);

// The same check on bytes as they stream by, so a download is checked
// without reading it back.
class DefinitionsChecksum {
 public:
  void Add(const char* data, size_t size);
  bool Matches() const;

 private:
  uint64_t size_ = 0;
  uint32_t sum_ = 0;      // of every byte added
  uint8_t tail_[8] = {};  // the last 8 bytes added, oldest first
};

}  // namespace kst::update
