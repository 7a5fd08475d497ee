/*
 * Looks up a CSIDL number, with the create flag bit masked off, in the machine's special-folder
 * table and returns that folder's Windows path. When asked to create it, the folder is first made
 * on the host. An unknown CSIDL sets an invalid-parameter error and yields "", as does a failed
 * mapping or creation. ShellFolderValueName reports the entry's value name, or "" when unknown.
 */
#include <filesystem>

#include "platform/files.h"
#include "platform/machine_internal.h"
#include "platform/shell_folders.h"
#include "platform/win_error.h"

namespace kst::platform {

std::string SpecialFolderPath(int csidl, bool create) {
  if (csidl & kCsidlFlagCreate) create = true;
  const machine_internal::SpecialFolder* folder =
      machine_internal::FindSpecialFolder(csidl & ~kCsidlFlagCreate);
  if (!folder) {
    SetLastError(kErrorInvalidParameter);
    return "";
  }
  std::string path = machine_internal::FoldersOf(Machine()).*folder->path;
  if (create) {
    std::optional<std::string> host = ToHostPath(path);
    if (!host) return "";  // last error set by the mapping
    std::error_code ec;
    // Makes every missing parent as well; a folder that already exists is not an error.
    std::filesystem::create_directories(*host, ec);
    if (ec) {
      SetLastError(Win32ErrorFromErrno(ec.value()));
      return "";
    }
  }
  return path;
}

std::string ShellFolderValueName(int csidl) {
  const machine_internal::SpecialFolder* folder =
      machine_internal::FindSpecialFolder(csidl & ~kCsidlFlagCreate);
  return folder ? folder->value_name : "";
}

}  // namespace kst::platform
