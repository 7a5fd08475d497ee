/*
 * Plants and lists the usage traces a user leaves on the prefix: cookies, URL cache and history,
 * typed URLs, autocomplete values, recent-document shortcuts, search MRU lists, and recycled and
 * temporary files. Each Add function writes one kind through the platform file, registry, shell
 * and COM wrappers and returns false at its first failed step. Browse chains the cache, history
 * and cookie writes for one URL. ListTraces walks the same places and returns one text line per
 * trace, starting with its kind, so the traces can be checked afterwards.
 */
#include "tools/traces/trace_writer.h"

#include <cstdio>

#include "platform/com.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/recycle_bin.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/shell.h"
#include "platform/shell_folders.h"
#include "platform/url_cache.h"
#include "platform/url_history.h"
#include "platform/win_error.h"

namespace kst::traces {
namespace {

using platform::RegRoot;

constexpr char kTypedUrls[] = "Software\\Microsoft\\Internet Explorer\\TypedURLs";
constexpr char kIntelliForms[] = "Software\\Microsoft\\Internet Explorer\\IntelliForms";
constexpr char kProtectedStorage[] = "Software\\Microsoft\\Protected Storage System Provider\\";
constexpr char kAutoCompleteSubkey[] = "e161255a-37c3-11d2-bcaa-00c04fd929db";
constexpr char kExplorer[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
constexpr char kSearchBar[] =
    "Software\\Microsoft\\Internet Explorer\\Explorer Bars\\{C4EE31F3-4768-11D2-BE5C-00A0C9A83DA1}";
// TypedURLs keeps at most this many values, url1 to url25.
constexpr int kTypedUrlsKept = 25;

// Both fwrite and fclose decide the result, and the stream is closed even after a short write.
bool WriteFile(const std::string& path, std::string_view content) {
  std::FILE* f = platform::OpenStream(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  return std::fclose(f) == 0 && ok;
}

std::string HostOf(std::string_view url) {
  std::string_view rest =
      url.substr(url.find("://") == std::string_view::npos ? 0 : url.find("://") + 3);
  rest = rest.substr(0, rest.find_first_of("/:?#"));
  if (rest.substr(0, 4) == "www.") rest.remove_prefix(4);
  return rest.empty() ? "localhost" : std::string(rest);
}

std::string UserSid() {
  platform::Sid sid;
  platform::GetTokenUserSid(&sid);
  return platform::SidToString(sid);
}

// Creates the key path when it is missing, then sets one string value; a zero return from the
// registry calls means success.
bool SetString(RegRoot root, const std::string& key, const std::string& name,
               std::string_view value) {
  platform::RegKey opened;
  if (platform::RegCreateKey(platform::RootKey(root), key, platform::kKeyAllAccess, &opened) != 0)
    return false;
  return platform::RegSetString(opened, name, value) == 0;
}

// MRU lists of the search keys: values "a", "b", ... and "MRUList" naming them newest first.
bool AddToMru(const std::string& key, std::string_view text) {
  platform::RegKey opened;
  if (platform::RegCreateKey(platform::RootKey(RegRoot::kCurrentUser), key, platform::kKeyAllAccess,
                             &opened) != 0) {
    return false;
  }
  std::string order;
  platform::RegValue value;
  if (platform::RegQueryValue(opened, "MRUList", &value) == 0)
    platform::RegValueAsString(value, &order);
  // The first letter from 'a' not yet in MRUList names the new value: with MRUList "ba" it is 'c',
  // and MRUList becomes "cba". The search stops at 'z'.
  char next = 'a';
  while (order.find(next) != std::string::npos && next < 'z') ++next;
  if (platform::RegSetString(opened, std::string(1, next), text) != 0) return false;
  return platform::RegSetString(opened, "MRUList", std::string(1, next) + order) == 0;
}

// Appends one line per file: its kind, path, size and a read-only mark. Subfolders are entered
// only when `recurse` is set.
void ListFolder(const std::string& kind, const std::string& folder, bool recurse,
                std::vector<std::string>* out) {
  platform::FileFinder finder;
  platform::FindData d;
  for (bool more = finder.First(folder + "\\*", &d); more; more = finder.Next(&d)) {
    if (d.name == "." || d.name == "..") continue;
    const std::string path = folder + "\\" + d.name;
    if (d.attributes & platform::kAttrDirectory) {
      // Reparse-point folders are not entered, so a junction back to an ancestor cannot make the
      // walk recurse forever.
      if (recurse && !(d.attributes & platform::kAttrReparsePoint))
        ListFolder(kind, path, true, out);
      continue;
    }
    out->push_back(kind + " " + path + " (" + std::to_string(d.size) + " bytes" +
                   ((d.attributes & platform::kAttrReadOnly) ? ", read-only)" : ")"));
  }
}

void ListValues(const std::string& kind, RegRoot root, const std::string& key,
                std::vector<std::string>* out) {
  platform::RegKey opened;
  // A missing key adds nothing; otherwise values are enumerated by index until the call fails.
  if (platform::RegOpenKey(platform::RootKey(root), key, platform::kKeyRead, &opened) != 0) return;
  platform::RegValue value;
  for (uint32_t i = 0; platform::RegEnumValue(opened, i, &value) == 0; ++i) {
    std::string text;
    platform::RegValueAsString(value, &text);
    out->push_back(kind + " " + key + " " + value.name + "=" + text);
  }
}

}  // namespace

bool AddCookie(std::string_view host, std::string_view content, bool read_only) {
  const std::string folder = platform::SpecialFolderPath(platform::kCsidlCookies, true);
  if (folder.empty()) return false;
  // Files are named user@host[n].txt with the first n whose file does not exist yet, so a second
  // cookie for a host goes to [2] instead of replacing [1].
  std::string base = folder + "\\" + platform::Machine().user_name + "@" + std::string(host);
  std::string path;
  for (int n = 1;; ++n) {
    path = base + "[" + std::to_string(n) + "].txt";
    if (platform::GetFileAttributes(path) == platform::kInvalidFileAttributes) break;
  }
  if (!WriteFile(path, content)) return false;
  // The read-only attribute is set only when asked for; without it, the write alone decides
  // success.
  return !read_only || platform::SetFileAttributes(path, platform::kAttrReadOnly);
}

bool AddCacheEntry(std::string_view url, std::string_view body) {
  std::string local;
  // The cache hands out the local file to fill; the body is written there before the entry is
  // committed with a plain 200 response header.
  if (!platform::CreateUrlCacheEntry(url, "", &local)) return false;
  if (!WriteFile(local, body)) return false;
  return platform::CommitUrlCacheEntry(url, local, 0, 0, platform::kNormalCacheEntry,
                                       "HTTP/1.1 200 OK\r\n");
}

bool AddHistory(std::string_view url, std::string_view title) {
  platform::ComPtr<platform::IUrlHistoryStg2> history;
  if (platform::Failed(platform::CreateInstance(platform::kClsidCUrlHistory, &history)))
    return false;
  return platform::Succeeded(history->AddUrl(url, title, 0));
}

bool AddTypedUrl(std::string_view url) {
  platform::RegKey key;
  if (platform::RegCreateKey(platform::RootKey(RegRoot::kCurrentUser), kTypedUrls,
                             platform::kKeyAllAccess, &key) != 0) {
    return false;
  }
  // The new URL goes first and the older values follow in order, skipping any copy of it. Adding
  // "b" over url1 "a" and url2 "b" writes url1 "b" and url2 "a".
  std::vector<std::string> urls = {std::string(url)};
  for (int i = 1; i <= kTypedUrlsKept; ++i) {
    platform::RegValue value;
    std::string text;
    // Stops at the first missing urlN, so values after a gap are not carried over.
    if (platform::RegQueryValue(key, "url" + std::to_string(i), &value) != 0) break;
    platform::RegValueAsString(value, &text);
    if (text != url) urls.push_back(text);
  }
  // Trimmed to the limit, so the oldest value falls off.
  if (urls.size() > kTypedUrlsKept) urls.resize(kTypedUrlsKept);
  for (size_t i = 0; i < urls.size(); ++i) {
    if (platform::RegSetString(key, "url" + std::to_string(i + 1), urls[i]) != 0) return false;
  }
  return true;
}

bool AddAutoComplete(std::string_view field, std::string_view value) {
  // The plain IntelliForms value is written first; if it fails, the protected storage part is
  // skipped.
  if (!SetString(RegRoot::kCurrentUser, kIntelliForms + std::string("\\Storage1"),
                 std::string(field), value)) {
    return false;
  }
  const std::string user_key = kProtectedStorage + UserSid();
  const std::string data = user_key + "\\Data\\" + kAutoCompleteSubkey + "\\" + kAutoCompleteSubkey;
  platform::RegKey top;
  // A key already guarded is opened through its owner's right to its list.
  std::string saved;
  // If the per-user key already exists, its DACL is replaced with one granting full key access to
  // the user and SYSTEM, inherited by subkeys, so the data key can be created and written below.
  if (platform::RegOpenKey(platform::RootKey(RegRoot::kCurrentUser), user_key,
                           platform::kWriteDac | platform::kReadControl, &top) == 0) {
    platform::RegGetKeySecurity(top, &saved);
    platform::RegSetKeySecurity(top, "D:(A;OICI;KA;;;" + UserSid() + ")(A;OICI;KA;;;SY)");
  }
  const bool ok = SetString(RegRoot::kCurrentUser, data, std::string(field), value);
  // Afterwards the key is owned by the user, with only SYSTEM in its DACL. The user then reaches
  // it only through the owner's implicit right to read and change the DACL, which the open above
  // relies on the next time.
  if (platform::RegOpenKey(platform::RootKey(RegRoot::kCurrentUser), user_key, platform::kWriteDac,
                           &top) == 0) {
    platform::RegSetKeySecurity(top, "O:" + UserSid() + "D:(A;OICI;KA;;;SY)");
  }
  // Only the value write decides the result.
  return ok;
}

bool AddDocumentRecord(std::string_view document_path) {
  const std::string recent = platform::SpecialFolderPath(platform::kCsidlRecent, true);
  if (recent.empty()) return false;
  // The shortcut is named after the last path component plus ".lnk"; a path ending in a backslash
  // gives "document.lnk".
  std::string name(document_path.substr(document_path.find_last_of('\\') + 1));
  if (name.empty()) name = "document";
  platform::ShellLink link;
  link.target = std::string(document_path);
  return platform::WriteShellLink(recent + "\\" + name + ".lnk", link);
}

bool AddSearchRecord(std::string_view text) {
  return AddToMru("Software\\Microsoft\\Search Assistant\\ACMru\\5603", text) &&
         AddToMru(std::string(kSearchBar) + "\\FilesNamedMRU", text) &&
         AddToMru(std::string(kExplorer) + "\\Doc Find Spec MRU", text);
}

bool AddRecycledFile(std::string_view path, std::string_view content) {
  // The file is written at `path` first and then moved to the recycle bin, so both steps must
  // succeed.
  return WriteFile(std::string(path), content) && platform::RecyclePath(path);
}

bool AddTempFile(std::string_view name, std::string_view content) {
  // The name is appended directly, so the temp path is taken to end with its separator, as
  // ListTraces also assumes when it drops the last character.
  std::string temp = platform::GetTempPath();
  return WriteFile(temp + std::string(name), content);
}

bool Browse(std::string_view url, std::string_view body) {
  return AddCacheEntry(url, body) && AddHistory(url, HostOf(url)) &&
         AddCookie(HostOf(url), "id\n" + std::to_string(body.size()) + "\n" + HostOf(url) + "/\n");
}

std::vector<std::string> ListTraces() {
  std::vector<std::string> out;
  ListFolder("cookie", platform::SpecialFolderPath(platform::kCsidlCookies), false, &out);
  // Starts with 4096 bytes; on an insufficient buffer, `size` holds the needed size, and the loop
  // grows the buffer and retries.
  std::vector<char> buffer(4096);
  uint32_t size = static_cast<uint32_t>(buffer.size());
  auto* info = reinterpret_cast<platform::UrlCacheEntryInfo*>(buffer.data());
  platform::UrlCacheFindHandle find = platform::FindFirstUrlCacheEntry(nullptr, info, &size);
  while (!find && platform::GetLastError() == platform::kErrorInsufficientBuffer) {
    buffer.resize(size);
    info = reinterpret_cast<platform::UrlCacheEntryInfo*>(buffer.data());
    find = platform::FindFirstUrlCacheEntry(nullptr, info, &size);
  }
  if (find) {
    for (bool more = true; more;) {
      out.push_back(std::string("cache ") + info->source_url_name + " -> " +
                    (info->local_file_name ? info->local_file_name : "") + " (" +
                    std::to_string(info->size_low) + " bytes)");
      size = static_cast<uint32_t>(buffer.size());
      more = platform::FindNextUrlCacheEntry(find, info, &size);
      // An entry that does not fit is retried once after growing the buffer; `info` is set again
      // because resizing can move the storage.
      if (!more && platform::GetLastError() == platform::kErrorInsufficientBuffer) {
        buffer.resize(size);
        info = reinterpret_cast<platform::UrlCacheEntryInfo*>(buffer.data());
        more = platform::FindNextUrlCacheEntry(find, info, &size);
      }
    }
    platform::FindCloseUrlCache(find);
  }
  platform::ComPtr<platform::IUrlHistoryStg2> history;
  std::vector<platform::StatUrl> urls;
  if (platform::Succeeded(platform::CreateInstance(platform::kClsidCUrlHistory, &history)))
    history->EnumUrls(&urls);
  for (const platform::StatUrl& u : urls)
    out.push_back("history " + u.url + " (" + std::to_string(u.visits) + " visits)");
  ListValues("typed", RegRoot::kCurrentUser, kTypedUrls, &out);
  ListValues("autocomplete", RegRoot::kCurrentUser, kIntelliForms + std::string("\\Storage1"),
             &out);
  {
    platform::RegKey guarded;
    // The guarded key is opened only for its security information, so its presence is listed
    // without reading values that its DACL may refuse.
    const std::string key = kProtectedStorage + UserSid() + "\\Data\\" + kAutoCompleteSubkey;
    if (platform::RegOpenKey(platform::RootKey(RegRoot::kCurrentUser), key, platform::kReadControl,
                             &guarded) == 0) {
      out.push_back("autocomplete HKCU\\" + key + " (guarded)");
    }
  }
  ListFolder("document", platform::SpecialFolderPath(platform::kCsidlRecent), false, &out);
  ListValues("search", RegRoot::kCurrentUser, "Software\\Microsoft\\Search Assistant\\ACMru\\5603",
             &out);
  ListValues("search", RegRoot::kCurrentUser, std::string(kSearchBar) + "\\FilesNamedMRU", &out);
  ListValues("search", RegRoot::kCurrentUser, std::string(kExplorer) + "\\Doc Find Spec MRU", &out);
  for (const std::string& root : platform::LogicalDriveStrings()) {
    if (platform::GetDriveType(root) != platform::DriveType::kFixed) continue;
    // Each fixed drive's recycle bin is walked with its subfolders.
    ListFolder("recycled", platform::RecycleBinFolder(root[0]), true, &out);
  }
  std::string temp = platform::GetTempPath();
  // Drops the trailing separator so that paths built by ListFolder have a single backslash.
  if (!temp.empty()) temp.pop_back();
  ListFolder("temp", temp, true, &out);
  return out;
}

}  // namespace kst::traces
