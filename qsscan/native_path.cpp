#include "qsscan/native_path.h"

#include "platform/devices.h"

namespace kst::qsscan {
namespace {

// Longest device name looked up, and the query buffer, in UTF-16 units.
constexpr size_t kMaxDeviceName = 127;
constexpr size_t kQueryUnits = 127;

// Only ASCII letters are folded; other units must match exactly.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view head) {
  return text.size() >= head.size() && EqualNoCase(text.substr(0, head.size()), head);
}

// Room for the characters of a path that leaves space for its terminator.
std::u16string Cut(std::u16string_view text) {
  return std::u16string(text.substr(0, kNormalizedCapacity - 1));
}

std::u16string QueryPort(std::u16string_view drive) {
  char16_t buffer[kQueryUnits];
  if (platform::QueryDosDevice(drive, buffer, kQueryUnits) == 0) return u"";
  return buffer;
}

}  // namespace

DeviceNameMap::DeviceNameMap() : query_(QueryPort) {}

void DeviceNameMap::Build() {
  devices_.clear();
  drives_.clear();
  for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
    const std::u16string drive{letter, u':'};
    std::u16string target = query_(drive);
    if (target.empty()) continue;
    devices_.push_back(std::move(target));
    drives_.push_back(drive);
  }
  built_ = true;
  ++builds_;
}

std::u16string DeviceNameMap::DriveOf(std::u16string_view device) {
  if (!built_) Build();
  // A miss rebuilds the map and searches once more, so drives mapped after the first build are
  // found.
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (size_t i = 0; i < devices_.size(); ++i) {
      if (EqualNoCase(devices_[i], device)) return drives_[i];
    }
    if (attempt == 0) Build();
  }
  return u"";
}

std::u16string NormalizeNativePath(std::u16string_view path, DeviceNameMap& map) {
  if (path.size() <= 3) return Cut(path);
  if (StartsWithNoCase(path, u"\\??\\")) {
    if (path.size() > 8 && StartsWithNoCase(path, u"\\??\\UNC\\"))
      return Cut(std::u16string(u"\\") + std::u16string(path.substr(7)));
    return Cut(path.substr(4));
  }
  if (path[0] != u'\\') return Cut(path);
  size_t third = std::u16string_view::npos;
  for (size_t i = 0, seen = 0; i < path.size(); ++i) {
    if (path[i] == u'\\' && ++seen == 3) {
      third = i;
      break;
    }
  }
  if (third == std::u16string_view::npos) return u"";
  // For \Device\HarddiskVolume2\dir\f.txt, the third backslash ends the device part
  // \Device\HarddiskVolume2; if that maps to C:, the result is C:\dir\f.txt.
  std::u16string drive = map.DriveOf(path.substr(0, std::min(third, kMaxDeviceName)));
  if (drive.empty()) return u"";
  std::u16string_view rest = path.substr(third);
  // A joined path that would not fit kNormalizedCapacity with its terminator yields the bare
  // drive.
  if (drive.size() + rest.size() + 1 > kNormalizedCapacity) return drive;
  return drive + std::u16string(rest);
}

}  // namespace kst::qsscan
