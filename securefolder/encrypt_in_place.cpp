#include "securefolder/encrypt_in_place.h"

#include <map>
#include <set>
#include <string>

#include "clean/file_primitives.h"
#include "clean/shred_file.h"
#include "core/log.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/win_error.h"
#include "securefolder/vxf_file.h"

namespace kst::securefolder {

bool EncryptInPlace(std::string_view path, std::string_view user, std::string_view password) {
  InPlaceEncryption lot(user, password);
  return lot.Add(path);
}

InPlaceEncryption::InPlaceEncryption(std::string_view user, std::string_view password)
    : user_(user), key_(DeriveFileKey(user, password)), header_(BuildHeader(user, password)) {}

bool InPlaceEncryption::Add(std::string_view path) {
  const std::string source(path);
  // Another writer's work in progress, or what one left behind.
  if (platform::IsTemporaryFileName(source.substr(source.find_last_of("\\/") + 1))) return false;
  const std::string target = source + kVxfExtension;
  platform::FileInfo info;
  if (platform::GetFileInfo(source, &info) && info.size > 0) {
    header_.created = static_cast<uint32_t>(platform::CurrentClock().Now());
    const int code = EncryptFile(source, target, key_, header_, false);
    if (code != kVxfOk) {
      core::LogLine("Can't encrypt file[%s]. code=%d", source.c_str(), code);
      return false;
    }
    written_.push_back({source, info.size, info.last_write_time});
    pending_bytes_ += info.size;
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

void InPlaceEncryption::Finish() {
  if (written_.empty()) return;
  std::vector<Written> written;
  written.swap(written_);
  pending_bytes_ = 0;
  std::set<std::string> folders;
  for (const Written& file : written) folders.insert(file.path.substr(0, file.path.find_last_of('\\')));
  for (const std::string& folder : folders) {
    // Without its .vxf on the device a plain file is the only whole copy.
    if (!platform::FlushVolume(folder)) {
      core::LogLine("Can't flush [%s]. error code=%d", folder.c_str(),
                    static_cast<int>(platform::GetLastError()));
      return;
    }
  }
  // Each plain file leaves its name before it is overwritten, so a crash
  // never leaves a half-shredded file under that name. Read-only ones are
  // overwritten too.
  std::vector<std::string> asides;
  std::map<std::string, std::string> names;  // aside -> the plain file's own name
  for (const Written& file : written) {
    platform::FileInfo now;
    if (!platform::GetFileInfo(file.path, &now) || now.size != file.size ||
        now.last_write_time != file.last_write)
      continue;
    platform::SetFileAttributes(file.path, platform::kAttrNormal);
    const std::string aside = platform::MoveToTemporaryName(file.path);
    asides.push_back(aside.empty() ? file.path : aside);
    names[asides.back()] = file.path;
  }
  // A plain file that could not be overwritten goes back to its name: deleted,
  // its content would stay readable on the device with nothing to show it.
  std::set<std::string> kept;
  for (const std::string& path : clean::ShredFiles(asides)) {
    kept.insert(path);
    if (path != names[path]) platform::MoveFile(path, names[path]);
  }
  for (const std::string& path : asides) {
    if (!kept.contains(path) &&
        platform::GetFileAttributes(path) != platform::kInvalidFileAttributes &&
        !platform::DeleteFile(path))
      core::LogLine("Can't delete file[%s] .\n error code=%d", path.c_str(),
                    static_cast<int>(platform::GetLastError()));
  }
}

}  // namespace kst::securefolder
