/*
 * Derives the installation folder from the running executable's path, or from a path set by
 * OverrideExecutablePath under a mutex, and builds each fixed path below it from that folder.
 * InstallFolder feeds InstallPath, the subfolder helpers and UserInfoIniPath, so all of them yield
 * "" or false when the executable path has no separator. Tree deletion walks FolderEntries depth
 * first, clearing read-only attributes and removing links without following them. The last browse
 * folder is kept in userinfo.ini through the profile functions.
 */
#include "core/paths.h"

#include <mutex>

#include "core/log.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "platform/profile.h"
#include "platform/win_error.h"

namespace kst::core {

namespace {

// Guards g_executable_override.
std::mutex g_override_mutex;
// Empty means no override, and ExecutablePath then asks the platform for the module path.
std::string g_executable_override;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string WithTrailingBackslash(std::string path) {
  // "C:\Kst" becomes "C:\Kst\", "C:\Kst/" stays as it is, and "" becomes "\".
  if (path.empty() || !IsSeparator(path.back())) path += '\\';
  return path;
}

// Creates `<install>\<name>\`; `hidden_system` also marks it so. Failures are
// logged with the module and call-site number of the caller.
bool EnsureInstallSubfolder(const char* name, bool hidden_system, const char* module, int call_site,
                            std::string* out) {
  std::string folder;
  if (!InstallFolder(&folder)) {
    out->clear();
    return false;
  }
  folder += name;
  *out = folder + "\\";
  const int kind = PathKind(folder);
  // An existing folder is accepted as it is, so the hidden and system attributes are set only when
  // the folder is created here.
  if (kind == 1) return true;
  // A file with the folder's name would block CreateDirectory, so it is deleted first.
  if (kind == 0) platform::DeleteFile(folder);
  bool made = platform::CreateDirectory(folder);
  if (made && hidden_system) {
    platform::SetFileAttributes(folder, platform::kAttrHidden | platform::kAttrSystem);
  }
  // Success is judged by checking the path again rather than by CreateDirectory's result, so a
  // folder that exists by now counts even if this call did not make it.
  made = PathKind(folder) == 1;
  if (!made) LogLine(kFolderErrorFormat, module, call_site, folder.c_str());
  return made;
}

}  // namespace

std::string ExecutablePath() {
  {
    std::lock_guard lock(g_override_mutex);
    // The override is returned as a copy while the lock is held, and the lock is released before
    // the platform call.
    if (!g_executable_override.empty()) return g_executable_override;
  }
  return platform::OwnModulePath();
}

void OverrideExecutablePath(std::string_view windows_path) {
  std::lock_guard lock(g_override_mutex);
  g_executable_override = windows_path;
}

bool InstallFolder(std::string* out) {
  const std::string module = ExecutablePath();
  // Either separator ends the folder: "C:\Kst\kst.exe" gives "C:\Kst\", and a bare "kst.exe" gives
  // false.
  const size_t slash = module.find_last_of("\\/");
  if (slash == std::string::npos) {
    out->clear();
    return false;
  }
  *out = module.substr(0, slash + 1);
  return true;
}

std::string InstallPath(std::string_view name) {
  std::string folder;
  // An unknown folder yields "" rather than the bare name.
  if (!InstallFolder(&folder)) return {};
  return folder + std::string(name);
}

int PathKind(std::string_view path) {
  const uint32_t attributes = platform::GetFileAttributes(path);
  // Invalid attributes mean nothing exists there, or it could not be read.
  if (attributes == platform::kInvalidFileAttributes) return -1;
  return (attributes & platform::kAttrDirectory) ? 1 : 0;
}

bool MakePath(std::string_view path) {
  const std::string text(path);
  size_t last = std::string::npos;
  // Scanning starts at index 3 to pass "C:\", so the drive root is never created. "C:\a\b\c"
  // creates "C:\a" and "C:\a\b" and checks "C:\a\b". CreateDirectory's result is ignored because
  // folders that already exist fail it.
  for (size_t i = 3; i < text.size(); ++i) {
    if (!IsSeparator(text[i])) continue;
    platform::CreateDirectory(text.substr(0, i));
    last = i;
  }
  return last == std::string::npos || PathKind(text.substr(0, last)) == 1;
}

bool EnsureInfoFolder(std::string* out) {
  // Call-site numbers 1 and 2 tell the two callers apart in the log.
  return EnsureInstallSubfolder(kInfoFolderName, true, kAppModuleName, 1, out);
}

bool EnsureScratchFolder(std::string* out) {
  return EnsureInstallSubfolder(kScratchFolderName, false, kDialogModuleName, 2, out);
}

std::vector<platform::FindData> FolderEntries(std::string_view folder) {
  platform::FileFinder finder;
  platform::FindData entry;
  std::vector<platform::FindData> entries;
  const std::string pattern = std::string(folder) + "\\*";
  for (bool more = finder.First(pattern, &entry); more; more = finder.Next(&entry)) {
    // Skipping "." and ".." keeps a tree walk from recursing into the folder itself or its parent.
    if (entry.name != "." && entry.name != "..") entries.push_back(entry);
  }
  return entries;
}

namespace {

// A read-only folder refuses removal with 5 until it is made normal.
void RemoveFolder(const std::string& folder) {
  if (!platform::RemoveDirectory(folder) &&
      platform::GetLastError() == platform::kErrorAccessDenied) {
    platform::SetFileAttributes(folder, platform::kAttrNormal);
    platform::RemoveDirectory(folder);
  }
}

void DeleteTreeContents(const std::string& folder) {
  for (const platform::FindData& e : FolderEntries(folder)) {
    const std::string child = folder + "\\" + e.name;
    if (e.attributes & platform::kAttrReparsePoint) {
      // Only the link goes; what it points at lies outside this tree.
      (e.attributes & platform::kAttrDirectory) ? platform::RemoveDirectory(child)
                                                : platform::DeleteFile(child);
    } else if (IsSubfolder(e)) {
      // Children are emptied before their folder is removed, because RemoveFolder only removes
      // empty folders.
      DeleteTreeContents(child);
      RemoveFolder(child);
    } else {
      if (e.attributes & platform::kAttrReadOnly) {
        // Only the read-only bit is cleared; the entry's other attributes are kept.
        platform::SetFileAttributes(child, e.attributes & ~platform::kAttrReadOnly);
      }
      platform::DeleteFile(child);
    }
  }
}

}  // namespace

std::string TrimPathEnd(std::string_view path) {
  std::string trimmed(path);
  while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == '\n' ||
                              trimmed.back() == ' ' || trimmed.back() == '\\')) {
    trimmed.pop_back();
  }
  return trimmed;
}

bool DeleteFolderTree(std::string_view path) {
  const std::string folder = TrimPathEnd(path);
  // A drive root ("C:" once trimmed) is never emptied.
  if (folder.size() < 4) return false;
  const uint32_t attributes = platform::GetFileAttributes(folder);
  if (attributes != platform::kInvalidFileAttributes &&
      (attributes & platform::kAttrReparsePoint)) {
    // For a linked top folder, only the link is removed and its target is left untouched.
    platform::RemoveDirectory(folder);
    return PathKind(folder) == -1;
  }
  DeleteTreeContents(folder);
  RemoveFolder(folder);
  return PathKind(folder) == -1;
}

std::string UserInfoIniPath() { return InstallPath(kUserInfoIniName); }

namespace {
constexpr char kLastSection[] = "LAST";
constexpr char kLastDirKey[] = "DIR";
}  // namespace

std::string LastBrowseFolder() {
  const std::string ini = UserInfoIniPath();
  if (ini.empty()) return {};
  // Reads at most 260 characters and returns "" when the key is absent.
  return platform::GetProfileString(ini, kLastSection, kLastDirKey, "", 260);
}

bool SetLastBrowseFolder(std::string_view folder) {
  const std::string ini = UserInfoIniPath();
  // An empty folder is not remembered.
  if (ini.empty() || folder.empty()) return false;
  return platform::WriteProfileString(ini, kLastSection, kLastDirKey,
                                      WithTrailingBackslash(std::string(folder)));
}

}  // namespace kst::core
