#include "tools/qsfm/native_path.h"

#include "platform/devices.h"
#include "platform/utf16.h"

namespace kst::qsfm {
std::u16string NativePath(const platform::FileActivity& activity) {
  const std::string& path = activity.path;
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return u"";
  if (activity.kind == platform::FileActivity::Kind::kExecuted) {
    return u"\\??\\" + platform::Utf8ToUtf16Lossy(path);
  }
  // For example, "C:\dir\a.txt" becomes the device name of drive C followed by "\dir\a.txt".
  std::string device = platform::NativeDriveDevice(path[0]);
  if (device.empty()) return u"";
  return platform::Utf8ToUtf16Lossy(device) +
         platform::Utf8ToUtf16Lossy(std::string_view(path).substr(2));
}

std::string ToUtf8(std::u16string_view text) { return platform::Utf16ToUtf8Lossy(text); }

}  // namespace kst::qsfm
