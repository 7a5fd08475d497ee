// The logged-out Secure Folder's face: a desktop.ini naming the program's
// icon, held open with deny-write sharing until the next login so that no
// one replaces it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace kst::securefolder {

// The folder icon file's text; %s is the main program's full path.
inline constexpr char kDesktopIniFormat[] =
    "[.ShellClassInfo]\r\nIconFile=%s\r\nInfoTip=Secure Folder\r\nIconIndex=-400";

// Owned by the UI thread.
class FolderProtection {
 public:
  // ProtectFolder: when `folder` exists, rewrites its desktop.ini for
  // `program`, makes it hidden and system and keeps it open.
  void Protect(std::string_view folder, std::string_view program);
  // ReleaseFolder: closes every handle Protect keeps.
  void Release();
  size_t held() const { return handles_.size(); }

 private:
  std::vector<std::unique_ptr<platform::File>> handles_;
};

}  // namespace kst::securefolder
