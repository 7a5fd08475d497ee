/*
 * Checks user names and OS names, and reads the emulated machine's identity. OsVersionFromName
 * fills an OsVersion from the fixed kKnownOs table. IsValidUserName checks a name code point by
 * code point through Utf8SequenceLength. The remaining functions derive their answers from
 * Machine()'s os, admin and folder data.
 */
#include <array>
#include <cstring>

#include "platform/machine.h"
#include "platform/machine_internal.h"
#include "platform/name_case.h"

namespace kst::platform {
namespace {

struct KnownOs {
  const char* name;
  int platform_id;
  int major;
  int minor;
  int build;
};

// Rows are looked up by exact, case-sensitive name, and each matching row is copied field by field
// into OsVersion.
constexpr std::array<KnownOs, 7> kKnownOs = {{
    {"95", kPlatformWin9x, 4, 0, 950},
    {"98", kPlatformWin9x, 4, 10, 1998},
    {"me", kPlatformWin9x, 4, 90, 3000},
    {"nt4", kPlatformNt, 4, 0, 1381},
    {"2000", kPlatformNt, 5, 0, 2195},
    {"xp", kPlatformNt, 5, 1, 2600},
    {"vista", kPlatformNt, 6, 0, 6000},
}};

}  // namespace

bool IsValidUserName(std::string_view name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  size_t characters = 0;
  // characters counts code points, not bytes: "café" is 5 bytes but 4 characters.
  for (size_t i = 0; i < name.size(); ++characters) {
    uint32_t cp = 0;
    const size_t length = Utf8SequenceLength(name, i, &cp);
    if (length == 0 || cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false;
    if (cp < 0x80 && std::strchr("\\/:*?\"<>|[]=;,+", static_cast<char>(cp))) return false;
    i += length;
  }
  return characters <= 20;
}

bool OsVersionFromName(const std::string& name, OsVersion* out) {
  for (const KnownOs& os : kKnownOs) {
    if (name != os.name) continue;
    if (out) {
      *out = OsVersion{};
      out->platform_id = os.platform_id;
      out->major = os.major;
      out->minor = os.minor;
      out->build = os.build;
      out->name = os.name;
    }
    return true;
  }
  return false;
}

bool IsNt() { return Machine().os.platform_id == kPlatformNt; }

bool IsAdmin() { return Machine().admin; }

uint32_t OsVersionDword() {
  const OsVersion& os = Machine().os;
  // Minor goes in bits 8-15 and major in bits 0-7. 9x sets bit 31, while NT puts the build in bits
  // 16-30. For example, 5.1 build 2600 gives 0x0A280105, and 4.10 on 9x gives 0x80000A04.
  uint32_t low = (static_cast<uint32_t>(os.minor & 0xFF) << 8) | (os.major & 0xFF);
  if (os.platform_id != kPlatformNt) return 0x80000000u | low;
  return (static_cast<uint32_t>(os.build & 0x7FFF) << 16) | low;
}

std::string WindowsFolder() { return machine_internal::FoldersOf(Machine()).windows; }

std::string SystemFolder() { return machine_internal::FoldersOf(Machine()).system; }

std::string UserProfileFolder() { return machine_internal::FoldersOf(Machine()).profile; }

}  // namespace kst::platform
