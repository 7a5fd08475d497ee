// The installation folder, its fixed names, and folder helpers.
//
// All paths are Windows paths (platform/files.h). The installation folder is
// always computed from the running executable, never from the registry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace kst::core {

// Fixed names below the installation folder.
inline constexpr char kLayoutIniName[] = "kst_para.ini";
inline constexpr char kUserInfoIniName[] = "userinfo.ini";
inline constexpr char kSkinArchiveName[] = "bkimage2.dat";
inline constexpr char kSkinImageFolderName[] = "ksttmp";
inline constexpr char kScratchFolderName[] = "kst_tmp";
inline constexpr char kInfoFolderName[] = "kst_info";
inline constexpr char kDownloadFolderName[] = "kgdownload";
inline constexpr char kTutorialFolderName[] = "kgswf";

// Module names that go into folder-creation failures in the log.
inline constexpr char kAppModuleName[] = "KstApp";
inline constexpr char kDialogModuleName[] = "KstAppDlg";

// Windows path of the running executable: the override below when set, else
// the module path of the process. "" when it cannot be read.
std::string ExecutablePath();
// Makes this process act as if its executable were `windows_path` (tests, and
// tools that work on an installation they are not part of). "" restores.
void OverrideExecutablePath(std::string_view windows_path);

// Drive and folder of the executable with a trailing backslash; false only
// when the module path cannot be read (*out is then "").
bool InstallFolder(std::string* out);
// InstallFolder() + name, or "" when the folder is unknown.
std::string InstallPath(std::string_view name);

// 1 for a folder, 0 for a file, -1 when nothing exists there.
int PathKind(std::string_view path);

// Creates every missing folder of `path`, scanning from its fourth character
// and creating the prefix at each "\" or "/"; the last component is created
// only when the path ends in a separator. True when every folder it names
// (up to the last separator) exists afterwards.
bool MakePath(std::string_view path);

// "<install>\kst_info\" in *out; true when it exists as a folder afterwards.
// A file of that name is deleted, the folder made hidden and system. Failure
// is logged as "%s in %d lines is error[%s]" with module "KstApp".
bool EnsureInfoFolder(std::string* out);
// "<install>\kst_tmp\" in *out, the same without changing attributes; failure
// is logged with module "KstAppDlg".
bool EnsureScratchFolder(std::string* out);

// The path without the carriage returns, line feeds, spaces and backslashes
// at its end, as the tree operations take their arguments.
std::string TrimPathEnd(std::string_view path);

// The entries of a folder in find order, without "." and ".."; empty when it
// has none or cannot be read.
std::vector<platform::FindData> FolderEntries(std::string_view folder);

// True for an entry a tree walk descends into: a real folder. A linked one
// (reparse point) is not part of the tree, and following it could loop.
inline bool IsSubfolder(const platform::FindData& entry) {
  return (entry.attributes & platform::kAttrDirectory) &&
         !(entry.attributes & platform::kAttrReparsePoint);
}

// Deletes every file and subfolder of `path` and the folder itself; read-only
// attributes do not stop it. True when the folder is gone afterwards.
bool DeleteFolderTree(std::string_view path);

// userinfo.ini of the installation folder ("" when the folder is unknown).
std::string UserInfoIniPath();
// Section LAST, key DIR: the folder last chosen in a folder-browse dialog,
// kept with a trailing backslash; "" when none was remembered.
std::string LastBrowseFolder();
bool SetLastBrowseFolder(std::string_view folder);

}  // namespace kst::core
