#include "securefolder/encrypt_in_place.h"

#include <string>

#include "app/log.h"
#include "clean/file_primitives.h"
#include "platform/files.h"
#include "securefolder/vxf_file.h"
#include "securefolder/vxf_header.h"

namespace kst::securefolder {

bool EncryptInPlace(std::string_view path, std::string_view user, std::string_view password) {
  const std::string source(path);
  const std::string target = source + kVxfExtension;
  platform::FileInfo info;
  if (platform::GetFileInfo(source, &info) && info.size > 0) {
    int code =
        EncryptFile(source, target, DeriveFileKey(user, password), BuildHeader(user, password));
    // Until the .vxf is on the device the plain file is the only safe copy.
    if (code == kVxfOk && !clean::SyncFileToDisk(target)) {
      platform::DeleteFile(target);
      code = kVxfCannotCreateTarget;
    }
    if (code != kVxfOk) {
      app::LogLine("Can't encrypt file[%s]. code=%d", source.c_str(), code);
      return false;
    }
    platform::SetFileAttributes(source, platform::kAttrNormal);
    clean::DeletePath(source);
    return true;
  }
  if (HasVxfExtension(source)) return true;
  if (platform::GetFileAttributes(target) == platform::kInvalidFileAttributes) {
    platform::MoveFile(source, target);
  } else {
    clean::DeletePath(source);
  }
  return false;
}

}  // namespace kst::securefolder
