/*
 * Cleans four kinds of Windows traces: the fixed drives' recycle bins, the Start menu's
 * recent-documents folder, Explorer's search-record registry keys and the system temporary folder.
 * The file-based cleaners count their folders with CountFolderFiles, remove the contents while
 * skipping links and files in use, then count again and write the difference to a userinfo.ini
 * section. The bins are overwritten file by file before the shell empties them. The temporary
 * folder is used only when GetTempPath and TMP agree and it holds none of the protected folders.
 */
#include "clean/windows_traces.h"

#include "core/paths.h"
#include "core/settings_store.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/name_case.h"
#include "platform/recycle_bin.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"

namespace kst::clean {
namespace {

// Bytes the drive list may take: each root, a terminator after each, and one more at the end.
constexpr size_t kDriveBuffer = 260;
constexpr char kExplorer[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
constexpr char kSearchBar[] =
    "Software\\Microsoft\\Internet Explorer\\Explorer Bars\\{C4EE31F3-4768-11D2-BE5C-00A0C9A83DA1}";

// Strips trailing CR, LF, blanks and backslashes but always keeps the first character: "C:\"
// becomes "C:", and a lone "\" stays as it is.
std::string TrimEnd(std::string_view path) {
  std::string out(path);
  while (out.size() > 1 &&
         (out.back() == '\r' || out.back() == '\n' || out.back() == ' ' || out.back() == '\\')) {
    out.pop_back();
  }
  return out;
}

// Sums both bin folder names of every root, so "C:\" yields "C:\recycled" and "C:\recycler";
// before and after counts must use the same roots.
TraceAmount CountBins(const std::vector<std::string>& roots) {
  TraceAmount amount;
  for (const std::string& root : roots) {
    amount.Add(CountFolderFiles(root + "recycled"));
    amount.Add(CountFolderFiles(root + "recycler"));
  }
  return amount;
}

// True when `inner` is `outer` or lies below it (without case).
bool Within(std::string_view inner, std::string_view outer) {
  const std::string a = platform::LowerAscii(TrimEnd(platform::FullPathName(inner)));
  const std::string b = platform::LowerAscii(TrimEnd(platform::FullPathName(outer)));
  // A prefix counts only at a backslash: with outer "c:\temp", "c:\temp\x" is within, while
  // "c:\tempx" is not.
  return a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '\\');
}

}  // namespace

const SearchKey kSearchKeys[6] = {
    {"Software\\Microsoft\\Search Assistant", "ACMru"},
    {kExplorer, "Doc Find Spec MRU"},
    {kSearchBar, "ContainingTextMRU"},
    {kSearchBar, "FilesNamedMRU"},
    {kExplorer, "FindComputerMRU"},
    {kSearchBar, "ComputerNameMRU"},
};

std::vector<std::string> FixedDriveRoots() {
  const std::vector<std::string> all = platform::LogicalDriveStrings();
  // The 1 is the list's final terminator, and each root adds its length plus its own terminator,
  // so "C:\", "D:\" and "E:\" need 1 + 3*4 = 13 bytes.
  size_t length = 1;
  for (const std::string& root : all) length += root.size() + 1;
  std::vector<std::string> roots;
  if (all.empty() || length > kDriveBuffer) return roots;
  for (const std::string& root : all) {
    if (platform::GetDriveType(root) == platform::DriveType::kFixed) roots.push_back(root);
  }
  return roots;
}

void ShredRecycledFolder(std::string_view folder) {
  // Trimmed so that "C:\recycled\" and the per-user folders are joined to entry names with exactly
  // one backslash.
  const std::string base = TrimEnd(folder);
  if (!ReachedWithoutLink(base)) return;
  platform::FileFinder finder;
  platform::FindData entry;
  for (bool more = finder.First(base + "\\*", &entry); more; more = finder.Next(&entry)) {
    // Compared with case, unlike CountTraceFiles, which skips these names in any case.
    if (entry.name == "." || entry.name == ".." || entry.name == "INFO2" ||
        entry.name == "desktop.ini") {
      continue;
    }
    const std::string path = base + "\\" + entry.name;
    // Links are neither followed nor removed, so nothing outside the bin is reached through them.
    if (entry.attributes & platform::kAttrReparsePoint) continue;
    if (entry.attributes & platform::kAttrDirectory) {
      if (platform::LowerAscii(path).find("recycl") != std::string::npos)
        core::DeleteFolderTree(path);
    } else if (!platform::IsFileInUse(path)) {
      platform::SetFileAttributes(path, platform::kAttrNormal);
      ShredTraceFile(path);
    }
  }
}

void CleanRecycleBin() {
  const std::vector<std::string> roots = FixedDriveRoots();
  // Counted before anything is removed, so the difference covers both the overwriting and the
  // shell's emptying.
  const TraceAmount before = CountBins(roots);
  for (const std::string& root : roots) {
    ShredRecycledFolder(root + "recycled\\");
    // The NT family keeps one bin per user below "recycler"; its files are
    // overwritten like those of "recycled", or the category's name would not hold.
    const std::string recycler = root + "recycler";
    // A linked "recycler" is skipped entirely; "recycled" on the same root was already handled
    // above.
    if (!ReachedWithoutLink(recycler)) continue;
    platform::FileFinder finder;
    platform::FindData entry;
    for (bool more = finder.First(recycler + "\\*", &entry); more; more = finder.Next(&entry)) {
      if (entry.name != "." && entry.name != ".." &&
          (entry.attributes & platform::kAttrDirectory) &&
          !(entry.attributes & platform::kAttrReparsePoint)) {
        ShredRecycledFolder(recycler + "\\" + entry.name);
      }
    }
  }
  platform::SHEmptyRecycleBin(
      "", platform::kSherbNoConfirmation | platform::kSherbNoProgressUi | platform::kSherbNoSound);
  const TraceAmount after = CountBins(roots);
  // Widened to 64 bits before subtracting. When no item disappeared (10 before, 10 after),
  // CLNRECYCLE keeps its old values.
  const int64_t items = int64_t{before.items} - after.items;
  if (items > 0) WriteCounters("CLNRECYCLE", items, int64_t{before.bytes} - after.bytes);
}

bool CleanRecentDocuments() {
  std::string folder;
  // A folder that cannot be resolved safely means nothing to clean, hence true; only the "recent"
  // test below yields false.
  if (!TraceFolder(platform::kCsidlRecent, &folder)) return true;
  const TraceAmount before = CountFolderFiles(folder);
  const std::string pattern = folder + "\\*";
  // A folder whose lower-cased path lacks "recent" is left whole.
  if (platform::LowerAscii(pattern).find("recent") == std::string::npos) return false;
  platform::FileFinder finder;
  platform::FindData entry;
  for (bool more = finder.First(pattern, &entry); more; more = finder.Next(&entry)) {
    if (entry.name == "." || entry.name == "..") continue;
    const std::string path = folder + "\\" + entry.name;
    if (entry.attributes & platform::kAttrReparsePoint) {
      // A link goes as itself; what it points at is not a record.
      (entry.attributes & platform::kAttrDirectory) ? platform::RemoveDirectory(path)
                                                    : platform::DeleteFile(path);
    } else if (entry.attributes & platform::kAttrDirectory) {
      // Subfolders are removed without overwriting; only the folder's own files are shredded.
      core::DeleteFolderTree(path);
    } else {
      ShredTraceFile(path);
    }
  }
  RecordCleaned(folder, "CLNRECENT", before);
  return true;
}

void CleanSearchHistory() {
  for (const SearchKey& key : kSearchKeys) {
    core::DeleteRegTree(platform::RegRoot::kCurrentUser, key.parent, key.subkey);
  }
}

int HasSearchHistory() {
  for (const SearchKey& key : kSearchKeys) {
    platform::RegKey opened;
    // Full access is the test, so a key that exists but cannot be opened that way counts as
    // absent; the first key that opens ends the search.
    if (platform::RegOpenKey(platform::RootKey(platform::RegRoot::kCurrentUser),
                             std::string(key.parent) + "\\" + key.subkey, platform::kKeyAllAccess,
                             &opened) == 0) {
      return 1;
    }
  }
  return 0;
}

bool TempFolderAgrees(std::string_view temp_path, std::string_view tmp, std::string* folder) {
  if (temp_path.empty() || tmp.empty()) return false;
  const std::string trimmed = TrimEnd(temp_path);
  // The match is exact, case included: "C:\Temp\" agrees with TMP "C:\Temp" but not with
  // "c:\temp".
  if (tmp != trimmed) return false;
  const std::string lower = platform::LowerAscii(trimmed);
  const size_t at = lower.find("temp");
  // A path that starts with "temp" is refused; "c:\temp" has it at 3.
  if (at == std::string::npos || at == 0) return false;
  const size_t last = lower.rfind('\\');
  if (last == std::string::npos || lower.find("temp", last) == std::string::npos) return false;
  *folder = lower;
  return true;
}

bool SystemTempFolder(std::string* folder, std::string* tmp) {
  const std::string temp_path = platform::GetTempPath();
  const std::string env = platform::GetEnvironmentVariable("TMP");
  std::string candidate;
  if (!TempFolderAgrees(temp_path, env, &candidate)) return false;
  // A temporary folder set to hold the system or the user's own folders
  // would take them with it.
  std::string install;
  core::InstallFolder(&install);
  for (const std::string& kept :
       {platform::WindowsFolder(), platform::SystemFolder(), platform::UserProfileFolder(),
        platform::SpecialFolderPath(platform::kCsidlProgramFiles),
        platform::SpecialFolderPath(platform::kCsidlPersonal), install}) {
    // The candidate must not be a protected folder or one of its parents; TMP set to "C:\" would
    // hold the Windows folder and is refused. Empty entries are skipped.
    if (!kept.empty() && Within(kept, candidate)) return false;
  }
  if (!ReachedWithoutLink(candidate)) return false;
  *folder = candidate;
  *tmp = env;
  return true;
}

void CleanSystemTemp() {
  std::string folder, tmp;
  if (!SystemTempFolder(&folder, &tmp)) return;
  const TraceAmount before = CountFolderFiles(folder);
  core::DeleteFolderTree(folder);
  // The folder is made again from TMP, so RecordCleaned compares the fresh folder with the count
  // taken before.
  platform::CreateDirectory(tmp);
  RecordCleaned(folder, "CLNTEMP", before);
}

}  // namespace kst::clean
