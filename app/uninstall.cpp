#include "app/uninstall.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/install_registration.h"
#include "app/log.h"
#include "app/no_case.h"
#include "app/paths.h"
#include "app/settings_store.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/power.h"
#include "platform/registry.h"
#include "platform/win_error.h"

namespace kst::app {
namespace {

using platform::RegRoot;

bool StartsWithRename(const char* line) {
  return EqualNoCase(std::string_view(line).substr(0, 8), "[rename]");
}

bool DeleteAtRestartNt(const std::string& file, const std::string& folder) {
  const std::string temp = platform::GetTempFileName(folder, "tmp", 0);
  if (temp.empty()) return false;
  if (!platform::MoveFileEx(file, temp, platform::kMoveReplaceExisting)) {
    platform::DeleteFile(temp);
    return false;
  }
  return platform::MoveFileEx(temp, "", platform::kMoveDelayUntilReboot);
}

bool DeleteAtRestartWin9x(const std::string& file) {
  std::string short_path;
  if (!platform::GetShortPathName(file, &short_path)) return false;
  const std::string windows = platform::WindowsFolder();
  const std::string wininit = windows + "\\WININIT.INI";
  const std::string temp = platform::GetTempFileName(windows, "WININIT.INI", 0);
  if (temp.empty()) return false;
  std::FILE* out = platform::OpenStream(temp, "w");
  if (!out) {
    platform::DeleteFile(temp);
    return false;
  }
  std::FILE* in = platform::OpenStream(wininit, "r");
  char line[1024];
  bool header_seen = false;
  while (in && std::fgets(line, sizeof line, in)) {
    if (StartsWithRename(line)) {
      header_seen = true;
      break;
    }
    std::fputs(line, out);
  }
  std::fprintf(out, "[rename]\r\nNUL=%s\r\n", short_path.c_str());
  if (in && header_seen) {
    // The old section's entries follow the new one under the same header.
    while (std::fgets(line, sizeof line, in)) std::fputs(line, out);
  }
  if (in) std::fclose(in);
  const bool written = platform::FlushStreamToDisk(out);
  std::fclose(out);
  if (!written || (platform::GetFileAttributes(wininit) != platform::kInvalidFileAttributes &&
                   !platform::DeleteFile(wininit))) {
    platform::DeleteFile(temp);
    return false;
  }
  return platform::MoveFile(temp, wininit);
}

void DeleteLink(const std::string& path) {
  if (!path.empty()) platform::DeleteFile(path);
}

}  // namespace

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

bool DeleteAtNextRestart(std::string_view file_view, std::string_view folder_view) {
  const std::string file(file_view);
  const std::string folder(folder_view);
  platform::SetFileAttributes(file, platform::kAttrNormal);
  return platform::IsNt() ? DeleteAtRestartNt(file, folder) : DeleteAtRestartWin9x(file);
}

void UninstallSuite(const Application& app) {
  DeleteRegTree(RegRoot::kClassesRoot, "", ".vxf");
  DeleteRegTree(RegRoot::kClassesRoot, "", "vxffile");
  DeleteRegTree(RegRoot::kLocalMachine, "Software\\Quillon", "kstguard");
  DeleteRegValue(RegRoot::kLocalMachine, kRunKey, kRunValue);

  const std::string secure_folder = app.login_record.secure_folder_path;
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

  std::string folder;
  if (InstallFolder(&folder)) {
    for (const char* name : kUninstallFiles) {
      const std::string path = folder + name;
      if (platform::DeleteFile(path)) continue;
      const uint32_t error = platform::GetLastError();
      if (error == platform::kErrorAccessDenied) {
        DeleteAtNextRestart(path, folder);
      } else {
        LogLine("\n delete file %s code=%d", path.c_str(), static_cast<int>(error));
      }
    }
    for (const char* name : {kDownloadFolderName, kInfoFolderName, kTutorialFolderName}) {
      const std::string path = folder + name;
      if (PathKind(path) == 1) DeleteFolderTree(path);
    }
  }

  if (app.restart_after_uninstall) {
    // Every NT version needs the privilege for a restart; without it the
    // request would quietly become a log-off.
    if (platform::IsNt()) platform::EnableShutdownPrivilege();
    if (!platform::RequestRestart()) platform::RequestLogoff();
  }

  const std::string self = ExecutablePath();
  if (!self.empty() && PathKind(self) == 0) platform::DeleteFile(self);
}

}  // namespace kst::app
