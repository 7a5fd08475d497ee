/*
 * Removes the suite in a fixed order with no early exit: registry keys and the Run value, the
 * Secure Folder's parent attributes, shortcuts, file manager actions and the context-menu handler,
 * then the install folder's files and subfolders, an optional restart or log-off, and last the
 * executable itself. A failed step affects only its own item. A file refused with access denied is
 * queued for deletion at the next restart; other failures are logged and skipped.
 */
#include "app/uninstall.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "app/companion_registration.h"
#include "app/install_registration.h"
#include "core/delete_at_restart.h"
#include "core/log.h"
#include "core/no_case.h"
#include "core/paths.h"
#include "core/settings_store.h"
#include "platform/desktop_actions.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/power.h"
#include "platform/registry.h"
#include "platform/win_error.h"

namespace kst::app {
namespace {

using platform::RegRoot;

// An empty path means no link at that place, so nothing is attempted.
void DeleteLink(const std::string& path) {
  if (!path.empty()) platform::DeleteFile(path);
}

}  // namespace

// The count 37 must match the extern declaration in the header.
const char* const kUninstallFiles[37] = {
    "msvcp60.dll",   "qsfm.sys",     "qsscan.dll",     "qsscan.ini",      "sf_system",
    "sf_system.vxf", "userinfo.ini", "kst_para.ini",   "kgcab.exe",       "Extractor.dll",
    "IdleHook.dll",  "KG_help.GID",  "VXIcon.dll",     "KG_Help.chm",     "KG_Help.hlp",
    "KG_Help.cnt",   "License.txt",  "VXLink.dll",     "Kgupgd.exe",      "desktop.ini",
    "KgBho.dll",     "ReadMe.txt",   "Uninstall.exe",  "VxUninstall.dll", "KST_Guide.pdf",
    "kgtutor.exe",   "KstCtrl.dll",  "ScanResult.txt", "ScanResult2.txt", "ScanResult3.txt",
    "livupd01.dat",  "bkimage2.dat", "KstApp.exe",     "kst_sys.ini",     "KstApp.dll",
    "tlb_23.bmp",    "StartKST.exe",
};

void UninstallSuite(const Application& app) {
  core::DeleteRegTree(RegRoot::kClassesRoot, "", ".vxf");
  core::DeleteRegTree(RegRoot::kClassesRoot, "", "vxffile");
  core::DeleteRegTree(RegRoot::kLocalMachine, "Software\\Quillon", "kstguard");
  core::DeleteRegValue(RegRoot::kLocalMachine, kRunKey, kRunValue);

  const std::string secure_folder = app.login_record.secure_folder_path;
  // The parent of the Secure Folder path, e.g. "C:\Kst\sf" gives "C:\Kst"; a path without a
  // backslash or starting with one is skipped.
  const size_t slash = secure_folder.find_last_of('\\');
  if (slash != std::string::npos && slash > 0)
    platform::SetFileAttributes(secure_folder.substr(0, slash), platform::kAttrNormal);

  const ShortcutPlaces places = KestrelShortcutPlaces();
  DeleteLink(places.program_links[2]);
  DeleteLink(places.uninstall_links[0]);
  DeleteLink(places.program_links[3]);
  DeleteLink(places.uninstall_links[1]);
  DeleteLink(places.program_links[1]);
  DeleteLink(places.program_links[0]);
  if (!places.user_programs_folder.empty()) platform::RemoveDirectory(places.user_programs_folder);
  // The menu's commands offered in the host desktop's file managers.
  platform::RemoveFileManagerActions();
  // While KstCtrl.dll is still there to unregister itself: no handler is
  // left pointing at a library about to go.
  RegisterContextMenuExtension(false);

  std::string folder;
  // Without an install folder no files or folders are deleted, yet the restart request and
  // self-deletion still run.
  if (core::InstallFolder(&folder)) {
    for (const auto& names : {std::span<const char* const>(kUninstallFiles),
                              std::span<const char* const>(kRuntimeLibraries)}) {
      for (const char* name : names) {
        const std::string path = folder + name;
        if (platform::DeleteFile(path)) continue;
        const uint32_t error = platform::GetLastError();
        // A refused file is queued for deletion at the next restart.
        if (error == platform::kErrorAccessDenied) {
          core::DeleteAtNextRestart(path, folder);
        } else {
          // Any other error, a missing file included, is only logged.
          core::LogLine("\n delete file %s code=%d", path.c_str(), static_cast<int>(error));
        }
      }
    }
    // What a Secure Folder password change keeps beside its store.
    for (const char* name : {"sf_system_new.vxf", "sf_system_old.vxf"}) {
      const std::string path = folder + name;
      // As used here, kind 0 is deleted as a file and kind 1 as a whole tree.
      if (core::PathKind(path) == 0) platform::DeleteFile(path);
    }
    for (const char* name :
         {core::kDownloadFolderName, core::kInfoFolderName, core::kTutorialFolderName}) {
      const std::string path = folder + name;
      if (core::PathKind(path) == 1) core::DeleteFolderTree(path);
    }
  }

  if (app.restart_after_uninstall) {
    // Every NT version needs the privilege for a restart; without it the
    // request would quietly become a log-off.
    if (platform::IsNt()) platform::EnableShutdownPrivilege();
    // A failed restart request falls back to a log-off.
    if (!platform::RequestRestart()) platform::RequestLogoff();
  }

  const std::string self = core::ExecutablePath();
  // Done after every other step, so they all run first.
  if (!self.empty() && core::PathKind(self) == 0) platform::DeleteFile(self);
}

}  // namespace kst::app
