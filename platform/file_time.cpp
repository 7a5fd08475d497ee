/*
 * Converts between Unix seconds and FILETIME ticks.
 */
#include "platform/files.h"

namespace kst::platform {
namespace {
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kEpochDifference = 11'644'473'600LL;  // seconds from 1601 to 1970
}  // namespace

FileTime FileTimeFromUnix(int64_t unix_seconds) {
  int64_t since_1601 = unix_seconds + kEpochDifference;
  // Instants at or before 1601 clamp to 0; Unix 0 gives 116444736000000000.
  return since_1601 <= 0 ? 0 : static_cast<FileTime>(since_1601) * kTicksPerSecond;
}

int64_t UnixFromFileTime(FileTime ft) {
  // Sub-second ticks are truncated.
  return static_cast<int64_t>(ft / kTicksPerSecond) - kEpochDifference;
}

}  // namespace kst::platform
