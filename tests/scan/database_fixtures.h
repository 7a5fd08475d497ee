// Database images for tests: framing written by hand around plain bodies, so
// a test can show exactly the bytes a case is about.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scan/database_body.h"
#include "tools/kst-dbtool/field_checks.h"

namespace kst::scan::testing {

inline std::string Int(int32_t value) { return dbtool::IntegerBytes(value); }

inline std::string Enciphered(std::string_view plain) {
  std::string bytes(plain);
  ApplyDatabaseCipher(&bytes);
  return bytes;
}

// kgseed.dat: `area` (at least one byte), body header, body, trailer.
inline std::string ThreatImage(std::string_view plain_body,
                               std::string area = std::string(1, '\0')) {
  const auto body_offset = static_cast<int32_t>(area.size());
  std::string image = std::move(area);
  image += '\xF4';
  image += Int(static_cast<int32_t>(plain_body.size()));
  image += Enciphered(plain_body);
  image += '\xF4';
  image += Int(body_offset);
  image.append(64, '\0');
  return image;
}

// kgwseed.dat: marker, length, body, marker, padding.
inline std::string WebImage(std::string_view plain_body) {
  std::string image = "\xF4" + Int(static_cast<int32_t>(plain_body.size()));
  image += Enciphered(plain_body);
  image += '\xF4';
  image.append(16, '\0');
  return image;
}

// One threat record with all ten fields.
inline std::string ThreatLine(std::string_view name, int32_t type, int32_t count = 0,
                              int32_t offset = 0, std::string_view kind = "Spyware") {
  std::string line(name);
  line += ";";
  line += kind;
  line += ";" + Int(type) + ";Spyware;High;Remove;Records keys;" + Int(0) + ";" + Int(count) + ";" +
          Int(offset) + ";\n";
  return line;
}

}  // namespace kst::scan::testing
