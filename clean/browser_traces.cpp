/*
 * Removes and measures browser traces: cookie files, URL cache entries, history and its
 * containers, typed addresses and AutoComplete stores. Cache work goes through ForEachCacheEntry,
 * which grows a single entry buffer whenever the enumeration asks for more room. The cleaning
 * functions count the folder before removing anything and pass that count to RecordCleaned. On the
 * NT family, both the AutoComplete check and its deletion go through WithOpenProtectedStorage. It
 * gives the Protected Storage key an open access list through BuildOpenDacl and SetKeyDacl, then
 * puts the key's own list back.
 */
#include "clean/browser_traces.h"

#include <memory>
#include <vector>

#include "core/settings_store.h"
#include "platform/com.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/name_case.h"
#include "platform/shell_folders.h"
#include "platform/url_cache.h"
#include "platform/url_history.h"
#include "platform/win_error.h"

namespace kst::clean {
namespace {

using platform::RegRoot;

// The first cache buffer size; index.dat keeps its first 20,480 bytes, and the rest is zeroed in
// 10,240-byte blocks.
constexpr uint32_t kCacheBufferStart = 4096;
constexpr size_t kIndexKeep = 20480;
constexpr size_t kIndexBlock = 10240;

// Walks the URL cache with the growing entry buffer; `visit` sees each entry.
template <typename Visit>
bool ForEachCacheEntry(Visit visit) {
  std::vector<char> buffer(kCacheBufferStart);
  uint32_t size = kCacheBufferStart;
  auto info = [&] { return reinterpret_cast<platform::UrlCacheEntryInfo*>(buffer.data()); };
  platform::UrlCacheFindHandle find = platform::FindFirstUrlCacheEntry(nullptr, info(), &size);
  // When the buffer is too short, the call sets size to the needed length; the retry repeats until
  // it succeeds or fails some other way.
  while (!find && platform::GetLastError() == platform::kErrorInsufficientBuffer) {
    buffer.assign(size, 0);
    find = platform::FindFirstUrlCacheEntry(nullptr, info(), &size);
  }
  // An empty cache fails with no-more-items, which counts as a normal end with no visits.
  if (!find) return platform::GetLastError() == platform::kErrorNoMoreItems;
  bool normal_end = false;
  for (;;) {
    visit(*info());
    // The calls overwrite size, so it is reset to the buffer's length before each next call.
    size = static_cast<uint32_t>(buffer.size());
    if (platform::FindNextUrlCacheEntry(find, info(), &size)) continue;
    // The buffer grows once per entry; a second failure ends the walk.
    if (platform::GetLastError() == platform::kErrorInsufficientBuffer) {
      buffer.assign(size, 0);
      if (platform::FindNextUrlCacheEntry(find, info(), &size)) continue;
    }
    normal_end = platform::GetLastError() == platform::kErrorNoMoreItems;
    break;
  }
  platform::FindCloseUrlCache(find);
  return normal_end;
}

// Files named index.dat inside folders whose path holds "MSHist" (that case).
void TruncateHistoryContainers(const std::string& folder) {
  platform::FileFinder finder;
  platform::FindData entry;
  for (bool more = finder.First(folder + "\\*.*", &entry); more; more = finder.Next(&entry)) {
    // Reparse points are skipped so the recursion stays inside the folder tree.
    if (entry.name == "." || entry.name == ".." ||
        (entry.attributes & platform::kAttrReparsePoint)) {
      continue;
    }
    if (entry.attributes & platform::kAttrDirectory) {
      TruncateHistoryContainers(folder + "\\" + entry.name);
    } else if (platform::NamesEqualNoCase(entry.name, "index.dat") &&
               folder.find("MSHist") != std::string::npos) {
      TruncateIndexDat(folder, entry.name);
    }
  }
}

std::string AutoCompleteDataKey(std::string_view user_name) {
  // The name is cut to 259 characters, and an empty one becomes "*Default*". For example, "user"
  // gives the protected storage key plus "user\Data".
  std::string user(user_name.substr(0, 259));
  return std::string(kProtectedStorageKey) + (user.empty() ? "*Default*" : user) + "\\Data";
}

bool KeyOpensWithFullAccess(RegRoot root, const std::string& path) {
  platform::RegKey key;
  return platform::RegOpenKey(platform::RootKey(root), path, platform::kKeyAllAccess, &key) == 0;
}

// The steps of the NT family: the user's Protected Storage key K opened to
// the user (and LocalSystem) for the deletion, its own list put back after.
// `remove` deletes the AutoComplete key; false when that key's list could
// not be set.
bool WithOpenProtectedStorage(bool remove) {
  platform::Sid sid;
  if (!platform::GetTokenUserSid(&sid)) return false;
  const std::string k = std::string(kProtectedStorageKey) + UserSidString(sid);
  const platform::RegKey hkcu = platform::RootKey(RegRoot::kCurrentUser);
  std::string saved;
  bool have_saved = false;
  {
    platform::RegKey key;
    // The key's current security is saved first so it can be put back after the access list is
    // opened.
    if (platform::RegOpenKey(hkcu, k, platform::kReadControl, &key) == 0)
      have_saved = platform::RegGetKeySecurity(key, &saved) == 0;
  }
  const platform::SecurityDescriptor open = BuildOpenDacl(sid);
  SetKeyDacl(hkcu, k, open, false);
  SetKeyDacl(hkcu, k + "\\Data", open, false);
  const std::string data_key = k + "\\Data\\" + kAutoCompleteSubkey;
  // Only the data key's list is set on its subkeys too; this result is what the function returns.
  const bool opened = SetKeyDacl(hkcu, data_key, open, true);
  if (remove) platform::RegDeleteTree(hkcu, data_key);
  // Only K's own list is restored; Data and the AutoComplete subtree keep the open list.
  if (have_saved) {
    platform::RegKey key;
    if (platform::RegOpenKey(hkcu, k, platform::kWriteDac, &key) == 0)
      platform::RegSetKeySecurity(key, saved);
  }
  return opened;
}

}  // namespace

bool CleanCookies() {
  std::string folder;
  // No cookie folder means nothing to clean, which counts as success.
  if (!TraceFolder(platform::kCsidlCookies, &folder)) return true;
  const TraceAmount before = CountFolderFiles(folder);
  const std::string pattern = folder + "\\*.txt";
  // The lowered pattern must contain "cookies", so .txt files of any other folder are never
  // shredded.
  if (platform::LowerAscii(pattern).find("cookies") == std::string::npos) return false;
  platform::FileFinder finder;
  platform::FindData entry;
  for (bool more = finder.First(pattern, &entry); more; more = finder.Next(&entry)) {
    if (entry.name == "." || entry.name == "..") continue;
    // A read-only cookie is one the user chose to keep.
    if (entry.attributes &
        (platform::kAttrDirectory | platform::kAttrReparsePoint | platform::kAttrReadOnly)) {
      continue;
    }
    ShredTraceFile(folder + "\\" + entry.name);
  }
  RecordCleaned(folder, "CLNIECOOKIE", before);
  return true;
}

bool CleanBrowserCache() {
  std::string folder;
  if (!TraceFolder(platform::kCsidlInternetCache, &folder)) return true;
  const TraceAmount before = CountFolderFiles(folder);
  const bool ended = ForEachCacheEntry([](const platform::UrlCacheEntryInfo& entry) {
    // Each entry is deleted by its source URL as the walk reaches it.
    platform::DeleteUrlCacheEntry(entry.source_url_name);
  });
  RecordCleaned(folder, "CLNIETEMP", before);
  return ended;
}

bool CleanHistory() {
  std::string folder;
  if (!TraceFolder(platform::kCsidlHistory, &folder)) return true;
  const TraceAmount before = CountFolderFiles(folder);
  bool cleared = false;
  {
    platform::ComPtr<platform::IUrlHistoryStg2> history;
    // The history object is released at the end of this block, before the containers are written.
    if (platform::Succeeded(platform::CreateInstance(platform::kClsidCUrlHistory, &history)))
      cleared = platform::Succeeded(history->ClearHistory());
  }
  TruncateHistoryContainers(folder);
  RecordCleaned(folder, "CLNHISTORY", before);
  return cleared;
}

void TruncateIndexDat(std::string_view folder, std::string_view name) {
  const std::string path = std::string(folder) + "\\" + std::string(name);
  auto file = platform::File::Open(path, platform::kGenericWrite,
                                   platform::kShareRead | platform::kShareWrite,
                                   platform::Disposition::kOpenExisting);
  uint64_t size = 0;
  // Nothing is written when the file cannot be opened or sized, or is no bigger than 20,480 bytes.
  // A 53,248-byte file has 32,768 bytes left, written as 10,240, 10,240, 10,240 and 2,048.
  if (!file || !file->Size(&size) || size <= kIndexKeep) return;
  if (!file->Seek(static_cast<int64_t>(kIndexKeep), platform::SeekFrom::kBegin)) return;
  const std::vector<char> zeros(kIndexBlock, 0);
  for (uint64_t left = size - kIndexKeep; left > 0;) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, kIndexBlock));
    size_t done = 0;
    // A failed or empty write stops the loop, which would otherwise not end.
    if (!file->Write(zeros.data(), chunk, &done) || done == 0) break;
    left -= done;
  }
}

int CountTypedUrls() {
  platform::RegKey key;
  if (platform::RegOpenKey(platform::RootKey(RegRoot::kCurrentUser),
                           std::string(kTypedUrlsParent) + "\\" + kTypedUrlsName,
                           platform::kKeyAllAccess, &key) != 0) {
    return 0;
  }
  int n = 0;
  // Counting stops at the first missing value: with url1, url2 and url4, the result is 2.
  for (int i = 1; i <= kMaxTypedUrls; ++i) {
    platform::RegValue value;
    if (platform::RegQueryValue(key, "url" + std::to_string(i), &value) != 0) break;
    n = i;
  }
  return n;
}

void CleanAddressBar() {
  // The addresses are counted before the deletion removes the values.
  const int n = CountTypedUrls();
  core::DeleteRegTree(RegRoot::kCurrentUser, kTypedUrlsParent, kTypedUrlsName);
  if (n > 0) WriteCounters("CLNADDRESSBAR", n, 0);
}

void CleanAutoComplete() {
  // The Protected Storage step runs only on the NT family; the shared stores are deleted on every
  // system.
  if (platform::IsNt()) WithOpenProtectedStorage(/*remove=*/true);
  DeleteAutoCompleteStores(platform::Machine().user_name);
}

void DeleteAutoCompleteStores(std::string_view user_name) {
  const std::string data = AutoCompleteDataKey(user_name);
  core::DeleteRegTree(RegRoot::kLocalMachine, data, kAutoCompleteSubkey);
  core::DeleteRegTree(RegRoot::kCurrentUser, data, kAutoCompleteSubkey);
  core::DeleteRegTree(RegRoot::kCurrentUser, kTypedUrlsParent, kIntelliForms);
}

TraceAmount CountCacheEntries() {
  TraceAmount amount;
  ForEachCacheEntry([&](const platform::UrlCacheEntryInfo& entry) {
    // An entry adds nothing when it has no local copy, or when its copy is a missing file or a
    // folder.
    if (!entry.local_file_name) return;
    platform::FileInfo info;
    if (platform::GetFileInfo(entry.local_file_name, &info) &&
        !(info.attributes & platform::kAttrDirectory)) {
      amount.Add(1, static_cast<int64_t>(info.size));
    }
  });
  return amount;
}

int HasAutoCompleteData() {
  // On NT, being able to set the data key's list shows that the key exists. Otherwise, any of the
  // three keys opening with full access counts.
  if (platform::IsNt() && WithOpenProtectedStorage(/*remove=*/false)) return 1;
  const std::string data =
      AutoCompleteDataKey(platform::Machine().user_name) + "\\" + kAutoCompleteSubkey;
  if (KeyOpensWithFullAccess(RegRoot::kLocalMachine, data) ||
      KeyOpensWithFullAccess(RegRoot::kCurrentUser, data) ||
      KeyOpensWithFullAccess(RegRoot::kCurrentUser,
                             std::string(kTypedUrlsParent) + "\\" + kIntelliForms)) {
    return 1;
  }
  return 0;
}

std::string UserSidString(const platform::Sid& sid) {
  // Only the last authority byte is used: byte 5 with subauthorities 21 and 1001 gives
  // "S-1-5-21-1001".
  std::string text = "S-1-" + std::to_string(sid.authority[5]);
  for (uint32_t sub : sid.sub_authorities) text += "-" + std::to_string(sub);
  return text;
}

platform::SecurityDescriptor BuildOpenDacl(const platform::Sid& user) {
  platform::SecurityDescriptor sd;
  sd.has_dacl = true;
  const uint32_t inherit = platform::kAceObjectInherit | platform::kAceContainerInherit;
  // Both entries allow access, and both are inherited by the subkeys and objects below.
  sd.dacl.push_back({true, inherit, platform::kKeyAllAccess, platform::SidToString(user)});
  sd.dacl.push_back({true, inherit, platform::kKeyAllAccess, platform::kLocalSystemSid});
  return sd;
}

bool SetKeyDacl(const platform::RegKey& root, std::string_view key,
                const platform::SecurityDescriptor& descriptor, bool recursive) {
  platform::RegKey opened;
  if (platform::RegOpenKey(root, key, platform::kWriteDac, &opened) != 0) return false;
  if (platform::RegSetKeySecurity(opened, platform::SecurityDescriptorToSddl(descriptor)) != 0)
    return false;
  if (!recursive) return true;
  platform::RegKey reading;
  // The key's own list is already set, so a key that cannot be opened for reading still returns
  // true.
  if (platform::RegOpenKey(root, key, platform::kKeyRead, &reading) != 0) return true;
  std::string name;
  // Subkeys are enumerated by index until the call fails, and each one is opened relative to
  // reading.
  for (uint32_t i = 0; platform::RegEnumKey(reading, i, &name) == 0; ++i) {
    SetKeyDacl(reading, name, descriptor, true);
  }
  return true;
}

}  // namespace kst::clean
