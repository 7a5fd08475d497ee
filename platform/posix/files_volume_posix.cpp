// Drives and free space.
#include <sys/statvfs.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/posix/files_host.h"
#include "platform/win_error.h"

namespace kst::platform {

bool GetDiskFreeSpace(std::string_view root, uint64_t* free_bytes_to_caller, uint64_t* total_bytes,
                      uint64_t* total_free_bytes) {
  files_host::HostFile dir;
  if (!files_host::Resolve(root, &dir)) return false;
  if (!dir.is_dir()) return files_host::Fail(kErrorPathNotFound);
  struct statvfs vfs;
  if (statvfs(dir.host.c_str(), &vfs) != 0) return files_host::FailErrno(errno);
  uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  if (free_bytes_to_caller) *free_bytes_to_caller = static_cast<uint64_t>(vfs.f_bavail) * unit;
  if (total_bytes) *total_bytes = static_cast<uint64_t>(vfs.f_blocks) * unit;
  if (total_free_bytes) *total_free_bytes = static_cast<uint64_t>(vfs.f_bfree) * unit;
  return true;
}

std::vector<std::string> LogicalDriveStrings() {
  std::vector<std::string> roots;
  for (const DriveInfo& drive : Machine().drives)
    roots.push_back(std::string(1, drive.letter) + ":\\");
  return roots;
}

uint32_t GetLogicalDrives() {
  uint32_t mask = 0;
  for (const DriveInfo& drive : Machine().drives) {
    if (drive.letter >= 'A' && drive.letter <= 'Z') mask |= 1u << (drive.letter - 'A');
  }
  return mask;
}

DriveType GetDriveType(std::string_view root) {
  char letter;
  if (root.empty()) {
    letter = files_host::CurrentDirectory()[0];
  } else {
    // Only a drive root names a drive: "C:\", "C:/" or "C:".
    bool is_root = root.size() >= 2 && root[1] == ':' &&
                   (root.size() == 2 || (root.size() == 3 && (root[2] == '\\' || root[2] == '/')));
    if (!is_root) return DriveType::kNoRootDir;
    letter = root[0] >= 'a' && root[0] <= 'z' ? static_cast<char>(root[0] - 0x20) : root[0];
  }
  for (const DriveInfo& drive : Machine().drives) {
    if (drive.letter == letter) return drive.type;
  }
  return DriveType::kNoRootDir;
}

}  // namespace kst::platform
