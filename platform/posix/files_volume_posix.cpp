// Drives and free space.
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/posix/files_host.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

// The size machine.ini declares for the drive of `path`; 0 for none.
uint64_t DeclaredDriveSize(std::string_view path) {
  // Only a "X:" prefix names a drive, and a lower-case letter is upper-cased: "d:\\x" looks up
  // 'D'.
  if (path.size() < 2 || path[1] != ':') return 0;
  const char letter = path[0] >= 'a' && path[0] <= 'z' ? static_cast<char>(path[0] - 0x20) : path[0];
  for (const DriveInfo& drive : Machine().drives) {
    if (drive.letter == letter) return drive.size;
  }
  return 0;
}

// Bytes of the regular files below a host folder, on its own file system,
// without following links.
uint64_t BytesUnder(const std::string& host_folder) {
  namespace fs = std::filesystem;
  uint64_t total = 0;
  std::error_code ec;
  // An error opening the folder or while walking ends the loop and returns whatever was counted so
  // far; unreadable subfolders are skipped.
  fs::recursive_directory_iterator it(host_folder, fs::directory_options::skip_permission_denied,
                                      ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code status_error;
    // A link is neither counted nor entered, even when it points at a folder.
    if (it->is_symlink(status_error)) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(status_error)) total += it->file_size(status_error);
  }
  return total;
}

}  // namespace

bool GetDiskFreeSpace(std::string_view root, uint64_t* free_bytes_to_caller, uint64_t* total_bytes,
                      uint64_t* total_free_bytes) {
  files_host::HostFile dir;
  if (!files_host::Resolve(root, &dir)) return false;
  if (!dir.is_dir()) return files_host::Fail(kErrorPathNotFound);
  struct statvfs vfs;
  if (statvfs(dir.host.c_str(), &vfs) != 0) return files_host::FailErrno(errno);
  // Block counts are in f_frsize units; f_bsize is the fallback when that is 0.
  uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // f_bavail leaves out blocks reserved for the superuser, while f_bfree includes them.
  uint64_t caller_free = static_cast<uint64_t>(vfs.f_bavail) * unit;
  uint64_t total = static_cast<uint64_t>(vfs.f_blocks) * unit;
  uint64_t all_free = static_cast<uint64_t>(vfs.f_bfree) * unit;
  if (const uint64_t size = DeclaredDriveSize(root); size != 0) {
    // A drive smaller than its host disk: what its folder holds counts
    // against its own size.
    const std::optional<std::string> drive_root = ToHostPath(std::string(root.substr(0, 2)) + "\\");
    // If the drive root has no host path, nothing counts as used.
    const uint64_t used = drive_root ? BytesUnder(*drive_root) : 0;
    // For example, a 10 GiB drive holding 4 GiB leaves 6 GiB, but with 3 GiB free on the host disk
    // both free figures become 3 GiB; a drive holding more than its size has 0 left.
    const uint64_t left = used >= size ? 0 : size - used;
    total = size;
    caller_free = std::min(caller_free, left);
    all_free = std::min(all_free, left);
  }
  // Each output pointer is optional.
  if (free_bytes_to_caller) *free_bytes_to_caller = caller_free;
  if (total_bytes) *total_bytes = total;
  if (total_free_bytes) *total_free_bytes = all_free;
  return true;
}

std::vector<std::string> LogicalDriveStrings() {
  std::vector<std::string> roots;
  // Roots come in the order of the machine's drive list.
  for (const DriveInfo& drive : Machine().drives)
    roots.push_back(std::string(1, drive.letter) + ":\\");
  return roots;
}

uint32_t GetLogicalDrives() {
  uint32_t mask = 0;
  for (const DriveInfo& drive : Machine().drives) {
    // Bit 0 is A: drives C and Z give 0x02000004.
    if (drive.letter >= 'A' && drive.letter <= 'Z') mask |= 1u << (drive.letter - 'A');
  }
  return mask;
}

DriveType GetDriveType(std::string_view root) {
  char letter;
  if (root.empty()) {
    // An empty root means the drive of the current directory, whose first character is used as the
    // letter without upper-casing.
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
  // A letter the machine does not declare is not a drive.
  return DriveType::kNoRootDir;
}

}  // namespace kst::platform
