// One threat-database entry, or one scan hit copied from an entry or made by
// the virus engine. The integers are -1 while unset.
#pragma once

#include <cstdint>
#include <string>

namespace kst::scan {

inline constexpr int32_t kUnsetField = -1;

// Entry types of the threat database; any other value is a threat name.
inline constexpr int32_t kEntryTrackingCookie = 1;
inline constexpr int32_t kEntryRegistry = 2;

// The kind label that marks registry entries and their hits.
inline constexpr char kRegistryKind[] = "KeyReg";

struct ThreatRecord {
  std::string name;  // what is matched; for a hit, the object found
  std::string kind;
  std::string category;
  std::string threat;
  std::string action;
  std::string description;
  std::string virus_name;  // hits of the virus engine only
  int32_t entry_type = kUnsetField;
  int32_t reserved = kUnsetField;
  int32_t sample_count = kUnsetField;
  int32_t sample_offset = kUnsetField;

  bool operator==(const ThreatRecord&) const = default;
};

}  // namespace kst::scan
