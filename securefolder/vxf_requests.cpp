// What the user asks of the Secure Folder from outside the panel: a .vxf
// opened from the shell or the command line, the context menu's decrypt,
// and opening the folder itself.
#include "core/log.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "securefolder/folder_location.h"
#include "securefolder/login_check.h"
#include "securefolder/secure_folder_dialogs.h"
#include "ui/view.h"

namespace kst::securefolder {
namespace {

// The folder the record names exists, or the drive setup made one.
bool HaveFolder(SecureFolder& folder, ui::WindowHandle owner) {
  if (core::PathKind(folder.folder()) == 1) return true;
  std::string path;
  if (RunDriveSetup(owner, &path) != DriveSetup::kDone) return false;
  core::SetRecordText(folder.record().secure_folder_path, path);
  SaveLoginRecord(&folder.record(), folder.password());
  core::SetStringSetting(core::kSettingsSection, core::setting::kBaseDir, path);
  return true;
}

// A small window that says the document is on its way; it goes at once.
void ShowOpening(const std::string& path) {
  ui::EventLoop& loop = ui::CurrentEventLoop();
  const ui::WindowHandle window =
      loop.CreateWindow([](ui::WindowHandle, uint32_t, ui::WParam, ui::LParam) { return 0; });
  ui::DialogRequest request;
  request.dialog = kOpeningDialog;
  request.caption = "Kestrel";
  request.Text("Please waiting ...");
  ui::CurrentView().OpenWindow(window, request);
  const uint32_t result = platform::ShellExecute("open", path, "", "", platform::kSwShowNormal);
  if (result <= 32) core::LogLine("Can't open file[%s]. code=%u", path.c_str(), result);
  ui::CurrentView().CloseWindow(window);
  loop.DestroyWindow(window);
}

}  // namespace

void OpenVxf(SecureFolder& folder, ui::WindowHandle owner, const std::string& path) {
  if (!folder.logged_in() || !HaveFolder(folder, owner)) return;
  std::string out;
  if (!DecryptOneFile(path, &out, true, folder.Context(owner))) return;
  if (IsInside(out, folder.folder())) {
    const uint32_t attributes = platform::GetFileAttributes(out);
    if (attributes != platform::kInvalidFileAttributes)
      platform::SetFileAttributes(out, (attributes & ~platform::kAttrNormal) |
                                           platform::kAttrHidden);
  }
  folder.opened_files().Add(out);
  ShowOpening(out);
}

void DecryptPaths(SecureFolder& folder, ui::WindowHandle owner,
                  const std::vector<std::string>& paths) {
  const WalkContext context = folder.Context(owner);
  for (const std::string& path : paths) {
    const int kind = core::PathKind(path);
    if (kind == 0) {
      std::string out;
      DecryptOneFile(path, &out, true, context);
    } else if (kind == 1) {
      WalkTree(path, false, context);
    }
  }
}

void OpenInExplorer(SecureFolder& folder, ui::WindowHandle owner) {
  if (!HaveFolder(folder, owner)) return;
  platform::WinExec("Explorer.exe " + folder.folder(), platform::kSwShowNormal);
}

}  // namespace kst::securefolder
