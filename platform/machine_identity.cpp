#include <array>

#include "platform/machine.h"
#include "platform/machine_internal.h"

namespace kst::platform {
namespace {

struct KnownOs {
  const char* name;
  int platform_id;
  int major;
  int minor;
  int build;
};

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
  uint32_t low = (static_cast<uint32_t>(os.minor & 0xFF) << 8) | (os.major & 0xFF);
  if (os.platform_id != kPlatformNt) return 0x80000000u | low;
  return (static_cast<uint32_t>(os.build & 0x7FFF) << 16) | low;
}

std::string WindowsFolder() { return machine_internal::FoldersOf(Machine()).windows; }

std::string SystemFolder() { return machine_internal::FoldersOf(Machine()).system; }

std::string UserProfileFolder() { return machine_internal::FoldersOf(Machine()).profile; }

}  // namespace kst::platform
