// Native (kernel) paths that the driver reports, turned into drive paths.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kst::qsscan {

// Capacity of a normalised path in UTF-16 units.
inline constexpr size_t kNormalizedCapacity = 260;

// Native device names of the drive letters ("\Device\HarddiskVolume1" ->
// "C:"). Built on first need and rebuilt when a lookup fails, so drives that
// appear later are found.
class DeviceNameMap {
 public:
  // Asks one drive name ("C:") for its native target; empty when none.
  using Query = std::function<std::u16string(std::u16string_view drive)>;
  DeviceNameMap();  // asks the Devices port
  explicit DeviceNameMap(Query query) : query_(std::move(query)) {}

  // The drive name for a device name (compared without case); empty when
  // the device has no drive letter even after a rebuild.
  std::u16string DriveOf(std::u16string_view device);
  size_t builds() const { return builds_; }

 private:
  void Build();

  Query query_;
  bool built_ = false;
  size_t builds_ = 0;
  std::vector<std::u16string> devices_;
  std::vector<std::u16string> drives_;
};

// "\??\C:\a" -> "C:\a", "\??\UNC\srv\share\a" -> "\\srv\share\a",
// "\Device\HarddiskVolume1\a" -> "C:\a", anything else as it is; each cut to
// the capacity (with its terminator). Empty when a device path's volume has
// no drive letter or the path has fewer than three backslashes.
std::u16string NormalizeNativePath(std::u16string_view path, DeviceNameMap& map);

}  // namespace kst::qsscan
