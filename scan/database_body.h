// Reading the enciphered body of a database file.
#pragma once

#include <cstdint>
#include <string>

#include "scan/byte_source.h"

namespace kst::scan {

// Marks the framing of both database files.
inline constexpr uint8_t kDatabaseMarker = 0xF4;

// Reads up to `length` bytes at `offset` (fewer when the source ends first)
// and deciphers them with the data-file key from a fresh key schedule. A
// negative length reads nothing. Memory is bounded by what the source holds,
// not by the length the file claims.
std::string ReadDatabaseBody(ByteSource& source, uint64_t offset, int32_t length);

// Deciphers (or enciphers: the cipher is its own inverse) one unit in place.
void ApplyDatabaseCipher(std::string* bytes);

}  // namespace kst::scan
