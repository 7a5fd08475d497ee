#include "securefolder/secure_folder.h"

#include "clean/file_primitives.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/files.h"
#include "platform/shell_folders.h"
#include "platform/win_error.h"
#include "securefolder/folder_location.h"
#include "securefolder/used_password_store.h"

namespace kst::securefolder {
namespace {

// A pass or a job of the worker ends long before this; waiting longer only
// hides a fault.
constexpr uint32_t kPassWaitMs = 10 * 60 * 1000;

void SetFolderAttributes(const std::string& folder, uint32_t attributes) {
  if (folder.empty() || platform::SetFileAttributes(folder, attributes)) return;
  core::LogLine("Can't change dir [%s]. \n Error code=%d", folder.c_str(),
                static_cast<int>(platform::GetLastError()));
}

// Writers killed in the middle of a step leave their temporaries in the
// tree; those may hold plain content.
void WipeLeftovers(const std::string& folder) {
  if (folder.empty() || core::PathKind(folder) != 1) return;
  clean::WipeAbandonedTemporaries(folder);
  for (const platform::FindData& entry : core::FolderEntries(folder)) {
    if (core::IsSubfolder(entry)) WipeLeftovers(folder + "\\" + entry.name);
  }
}

// The hand-off poll skips its tick while a job is pending; a pass posted on
// every tick of the same phase would starve it, so a waiting value goes first.
bool HandOffWaiting() {
  for (const char* value : {core::setting::kCmdLine, core::setting::kDelLine,
                            core::setting::kExeLine, core::setting::kDenLine,
                            core::setting::kScanLine}) {
    if (!core::ReadRegString(platform::RegRoot::kCurrentUser, core::kSettingsKey, value).empty())
      return true;
  }
  return false;
}

}  // namespace

std::string DesktopLauncherPath() {
  const std::string desktop = platform::SpecialFolderPath(platform::kCsidlDesktopDirectory);
  return desktop.empty() ? std::string() : desktop + "\\" + kLauncherName;
}

SecureFolder::SecureFolder(core::LoginRecord& record) : record_(record) {
  worker_.SetJob(kJobEncryptionPass, [this](JobParameters& block) { RunPass(block); });
}

SecureFolder::~SecureFolder() { worker_.Stop(); }

void SecureFolder::EnterLoggedIn(std::string_view password) {
  logged_in_ = true;
  password_ = std::string(password);
  protection_.Release();
  // A password change cut short is finished before anything is encrypted.
  RecoverPasswordStore(user(), password_);
  const std::string path = folder();
  WipeLeftovers(path);
  SetFolderAttributes(path, platform::kAttrReadOnly | platform::kAttrSystem);
  SetFolderAttributes(ParentFolder(path), platform::kAttrNormal);
  const std::string launcher = DesktopLauncherPath();
  const std::string source = core::InstallPath(kLauncherSource);
  if (!launcher.empty() && !source.empty()) clean::CopyPath(source, launcher, false);
}

void SecureFolder::Logout() {
  if (!logged_in_) return;
  logged_in_ = false;
  WaitForPass();
  // What the user dropped in last, or let go of, is locked now rather than
  // at the next login; files a program still holds stay as they are.
  opened_.Prune(true);
  if (NamesProductFolder(folder())) WalkTree(folder(), true, Context(0));
  int32_t hide = 0;
  core::GetIntSetting(core::kSettingsSection, core::setting::kLogoutHide, &hide);
  if (hide == 1) RemoveDesktopLauncher();
  const std::string path = folder();
  protection_.Protect(path, core::ExecutablePath());
  SetFolderAttributes(path, platform::kAttrHidden | platform::kAttrSystem);
  SetFolderAttributes(ParentFolder(path), platform::kAttrHidden);
  password_.clear();
}

void SecureFolder::ProtectWhileLoggedOut() {
  if (!logged_in_) protection_.Protect(folder(), core::ExecutablePath());
}

void SecureFolder::RemoveDesktopLauncher() {
  const std::string launcher = DesktopLauncherPath();
  if (launcher.empty() || core::PathKind(launcher) != 0) return;
  platform::SetFileAttributes(launcher, platform::kAttrNormal);
  clean::DeletePath(launcher);
}

void SecureFolder::Housekeeping() {
  opened_.Prune(false);
  if (!logged_in_ || passes_held_ || worker_.pending() || HandOffWaiting()) return;
  worker_.Post(kJobEncryptionPass, [this](JobParameters& block) {
    block.pass_user = user();
    block.pass_password = password_;
    block.pass_folder = folder();
  });
}

void SecureFolder::EncryptNow() {
  WaitForPass();
  if (logged_in_ && NamesProductFolder(folder())) WalkTree(folder(), true, Context(0));
}

void SecureFolder::WaitForPass() {
  if (worker_.pending() && !worker_.WaitIdle(kPassWaitMs))
    core::LogLine("The encryption pass did not end in time.");
}

WalkContext SecureFolder::Context(ui::WindowHandle owner, ui::WindowHandle progress) {
  WalkContext context;
  context.credentials.user = user();
  context.credentials.password = password_;
  context.credentials.owner = owner;
  const std::string name = user();
  const std::string password = password_;
  context.credentials.earlier_password = [name, password](std::string_view source,
                                                          std::string_view target, uint32_t) {
    return FindUsedPassword(name, password, source, target);
  };
  context.secure_folder = folder();
  context.opened = &opened_;
  context.progress = progress;
  context.skips = &skips_;
  return context;
}

void SecureFolder::RunPass(JobParameters& block) {
  // A damaged setting must never turn the pass on some other folder.
  if (!NamesProductFolder(block.pass_folder)) return;
  WalkContext context;
  context.credentials.user = block.pass_user;
  context.credentials.password = block.pass_password;
  context.secure_folder = block.pass_folder;
  context.opened = &opened_;
  context.stop = &block.stop;
  context.skips = &skips_;
  WalkTree(block.pass_folder, true, context);
}

}  // namespace kst::securefolder
