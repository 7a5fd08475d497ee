// Moving the Secure Folder to another drive: copied whole, checked, and only
// then taken as the folder; the old tree goes only when the user says so.
#include <memory>

#include "clean/file_primitives.h"
#include "clean/folder_tree.h"
#include "clean/format_text.h"
#include "clean/securely_delete.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "core/string_table.h"
#include "platform/files.h"
#include "securefolder/folder_location.h"
#include "securefolder/login_check.h"
#include "securefolder/secure_folder_dialogs.h"
#include "ui/message_box.h"
#include "ui/view.h"

namespace kst::securefolder {
namespace {

// Folders that live beside the Secure Folder and move with it.
constexpr const char* kCompanionFolders[] = {"ss_data", "VX_info"};
// Each comparison round reads this much from both files into two buffers of this size.
constexpr size_t kCompareBlock = 64 * 1024;

void Warn(ui::WindowHandle owner, const std::string& text) {
  ui::MessageBox(owner, text, core::LoadString(core::kIdsWarning),
                 ui::MB_ICONEXCLAMATION | ui::MB_TOPMOST);
}

// The files a copy must carry: regular files, not links.
bool Carried(const platform::FindData& entry) {
  // Reparse points and directories are both excluded, so links are neither counted, copied as
  // checked, nor compared.
  return !(entry.attributes & (platform::kAttrReparsePoint | platform::kAttrDirectory));
}

uint64_t TreeBytes(const std::string& folder) {
  uint64_t total = 0;
  for (const platform::FindData& entry : core::FolderEntries(folder)) {
    if (core::IsSubfolder(entry)) {
      total += TreeBytes(folder + "\\" + entry.name);
    } else if (Carried(entry)) {
      total += entry.size;
    }
  }
  return total;
}

// Both files are opened letting others read and write. If either cannot be opened, the files count
// as different.
bool SameContent(const std::string& a, const std::string& b) {
  auto open = [](const std::string& path) {
    return platform::File::Open(path, platform::kGenericRead,
                                platform::kShareRead | platform::kShareWrite,
                                platform::Disposition::kOpenExisting);
  };
  std::unique_ptr<platform::File> left = open(a);
  std::unique_ptr<platform::File> right = open(b);
  if (!left || !right) return false;
  std::string x(kCompareBlock, '\0'), y(kCompareBlock, '\0');
  for (;;) {
    size_t got_x = 0, got_y = 0;
    if (!left->Read(x.data(), x.size(), &got_x) || !right->Read(y.data(), y.size(), &got_y))
      return false;
    // Each round must return the same count from both files. A shorter file shows up as a smaller
    // count, and the end of both shows up as 0 from each.
    if (got_x != got_y || x.compare(0, got_x, y, 0, got_y) != 0) return false;
    if (got_x == 0) return true;
  }
}

// Every file of `from` stands in `to` with the same bytes.
bool CopyIsComplete(const std::string& from, const std::string& to) {
  // Only the source is walked, so files that exist only in `to` do not affect the result.
  for (const platform::FindData& entry : core::FolderEntries(from)) {
    const std::string source = from + "\\" + entry.name;
    const std::string target = to + "\\" + entry.name;
    if (core::IsSubfolder(entry)) {
      if (!CopyIsComplete(source, target)) return false;
    } else if (Carried(entry) && !SameContent(source, target)) {
      core::LogLine("The copy of [%s] at [%s] is not complete.", source.c_str(), target.c_str());
      return false;
    }
  }
  return true;
}

// The companions sit in the Secure Folder's parent: "D:\Kestrel\Secure Folder" gives
// "D:\Kestrel\ss_data".
std::string Companion(const std::string& secure_folder, const char* name) {
  return ParentFolder(secure_folder) + "\\" + name;
}

bool CopyFolder(const std::string& from, const std::string& to, ui::WindowHandle progress) {
  const clean::CopyProgress report =
      progress != 0 ? clean::ProgressToWindow(ui::CurrentEventLoop(), progress)
                    : clean::CopyProgress();
  // The byte-for-byte check runs only after CopyFolderTree reports success.
  return clean::CopyFolderTree(from, to, report) && CopyIsComplete(from, to);
}

// The folder's face for the state it is in.
void Settle(SecureFolder& folder, const std::string& path) {
  // Logged in, the folder is read-only and system and its parent normal. Logged out, it is
  // protected for the executable, and both it and its parent are hidden.
  if (folder.logged_in()) {
    platform::SetFileAttributes(path, platform::kAttrReadOnly | platform::kAttrSystem);
    platform::SetFileAttributes(ParentFolder(path), platform::kAttrNormal);
  } else {
    folder.protection().Protect(path, core::ExecutablePath());
    platform::SetFileAttributes(path, platform::kAttrHidden | platform::kAttrSystem);
    platform::SetFileAttributes(ParentFolder(path), platform::kAttrHidden);
  }
}

}  // namespace

bool MoveFolder(SecureFolder& folder, const std::string& target, ui::WindowHandle owner) {
  const std::string old = folder.folder();
  // Passes are held and the running one awaited, so no pass writes into the tree while it is
  // measured and copied. Release lifts the hold on every return.
  folder.HoldPasses(true);
  folder.WaitForPass();
  struct Release {
    SecureFolder& folder;
    ~Release() { folder.HoldPasses(false); }
  } release{folder};

  // The old folder loses its attributes for the copy; every failure path gives them back through
  // Settle.
  platform::SetFileAttributes(old, platform::kAttrNormal);
  uint64_t needed = TreeBytes(old);
  for (const char* name : kCompanionFolders) {
    const std::string companion = Companion(old, name);
    // Only companions for which PathKind returns 1 are counted, copied and later shredded.
    if (core::PathKind(companion) == 1) needed += TreeBytes(companion);
  }
  const std::string root = DriveRoot(target);
  uint64_t free_bytes = 0;
  // Free space that cannot be queried counts as not enough.
  if (!platform::GetDiskFreeSpace(root, &free_bytes, nullptr, nullptr) || needed > free_bytes) {
    Warn(owner, clean::FormatText("Drive Space of [%s] is not enough!", root.c_str()));
    Settle(folder, old);
    return false;
  }

  // Protection comes off before copying; Settle restores it when the user is logged out.
  folder.protection().Release();
  bool copied = false;
  {
    // The progress window lives only in this block, so it is gone before any message box appears.
    ProgressWindow progress("Secure Folder", {"Copying files ...", "Processing!"});
    copied = CopyFolder(old, target, progress.handle());
    for (const char* name : kCompanionFolders) {
      const std::string companion = Companion(old, name);
      // After the first failed copy, no further companion is copied.
      if (copied && core::PathKind(companion) == 1)
        copied = CopyFolder(companion, Companion(target, name), progress.handle());
    }
  }
  if (!copied) {
    // The old tree is whole; a partial copy must not linger with its files.
    clean::ShredFolderTree(target);
    for (const char* name : kCompanionFolders) {
      const std::string companion = Companion(target, name);
      // Only companions that exist beside the old folder are shredded at the target, matching what
      // the copy may have written.
      if (core::PathKind(Companion(old, name)) == 1) clean::ShredFolderTree(companion);
    }
    Warn(owner, clean::FormatText("Not every file could be copied to <%s>.\nThe Secure Folder "
                                  "stays at <%s>.",
                                  target.c_str(), old.c_str()));
    Settle(folder, old);
    return false;
  }

  // The new path is recorded only after the copy has been verified: first in the login record,
  // saved under the password, then in the settings.
  core::SetRecordText(folder.record().secure_folder_path, target);
  SaveLoginRecord(&folder.record(), folder.password());
  core::SetStringSetting(core::kSettingsSection, core::setting::kBaseDir, target);

  const int answer = ui::MessageBox(owner, "Do you want to Securely Delete the old Secure Folder?",
                                    core::LoadString(core::kIdsQuestion),
                                    ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_TOPMOST);
  if (answer == ui::IDYES) {
    clean::ShredFolderTree(old);
    for (const char* name : kCompanionFolders) {
      const std::string companion = Companion(old, name);
      if (core::PathKind(companion) == 1) clean::ShredFolderTree(companion);
    }
  } else if (!folder.logged_in()) {
    platform::SetFileAttributes(old, platform::kAttrHidden | platform::kAttrSystem);
  }
  ui::MessageBox(
      owner,
      clean::FormatText("All files/folders under <%s> have been moved to\n<%s>!", old.c_str(),
                        target.c_str()),
      "OK!", ui::MB_ICONINFORMATION | ui::MB_TOPMOST);
  Settle(folder, target);
  return true;
}

void RunFolderMove(SecureFolder& folder, ui::WindowHandle owner) {
  const std::string current = folder.folder();
  const std::vector<std::string> roots = FixedDriveRoots();
  int chosen = 0;
  for (size_t i = 0; i < roots.size(); ++i) {
    // The current folder's drive is preselected; when no root matches, the first one is.
    if (clean::SamePath(roots[i], DriveRoot(current))) chosen = static_cast<int>(i);
  }
  ui::DialogRequest request;
  request.dialog = kDriveDialog;
  request.caption = "Secure Folder - Drive";
  request
      .Text("Make sure that the selected Drive for Secure Folder has enough space for storing "
            "your encrypted files/folders.")
      .Text("Current Path: " + current)
      .Choice(kDriveChoice, roots, chosen)
      .Button(ui::IDOK, "&OK")
      .Button(ui::IDCANCEL, "&Cancel");
  const ui::DialogResult answer = ui::ShowDialog(owner, request);
  if (answer.button != ui::IDOK) return;
  chosen = answer.ChosenItem(request, 0);
  // A choice outside the list ends the move with nothing done.
  if (chosen < 0 || chosen >= static_cast<int>(roots.size())) return;
  // The current drive keeps the current path, so the check below ends the move. Any other drive
  // gets the first free proposed name there.
  const std::string target = clean::SamePath(roots[chosen], DriveRoot(current))
                                 ? current
                                 : ProposedFolderPath(roots[chosen]);
  if (clean::SamePath(target, current)) return;
  const std::string question = clean::FormatText(
      "Do you want to change the Path of Secure Folder from: \n\n%s  \n\nto:  \n\n%s  \n",
      current.c_str(), target.c_str());
  if (ui::MessageBox(owner, question, core::LoadString(core::kIdsQuestion),
                     ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_TOPMOST) != ui::IDYES)
    return;
  // MoveFolder tells the user the outcome itself, so its result is not needed here.
  MoveFolder(folder, target, owner);
}

}  // namespace kst::securefolder
