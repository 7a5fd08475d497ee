// URL cache port: the browser's cache of downloaded pages and images of the
// emulated user, with the WinINet calls that read, add and delete entries.
//
// Each entry maps a source URL to a local copy in the user's cache folder
// (CSIDL_INTERNET_CACHE\Content.IE5\<8 characters>\name[n].ext). The index
// is shared by every process of the prefix: a browser may add entries while
// a cleaner enumerates and deletes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace kst::platform {

// CacheEntryType bits.
inline constexpr uint32_t kNormalCacheEntry = 0x00000001;
inline constexpr uint32_t kStickyCacheEntry = 0x00000004;

// INTERNET_CACHE_ENTRY_INFOA: a fixed part followed, in the same buffer, by
// the strings its pointers point at.
struct UrlCacheEntryInfo {
  uint32_t struct_size = sizeof(UrlCacheEntryInfo);
  char* source_url_name = nullptr;
  char* local_file_name = nullptr;  // Windows path; null for an entry without a copy
  uint32_t cache_entry_type = 0;
  uint32_t use_count = 0;
  uint32_t hit_rate = 0;
  uint32_t size_low = 0;
  uint32_t size_high = 0;
  FileTime last_modified_time = 0;
  FileTime expire_time = 0;
  FileTime last_access_time = 0;
  FileTime last_sync_time = 0;
  char* header_info = nullptr;
  uint32_t header_info_size = 0;
  char* file_extension = nullptr;
};

struct UrlCacheEnum;
using UrlCacheFindHandle = UrlCacheEnum*;

// FindFirstUrlCacheEntryA with no pattern (null or empty: the default
// enumeration of every entry). Fills `buffer` of *size bytes. When it is too
// small, fails with 122 and sets *size to the bytes needed; the same call
// can then be repeated with a larger buffer. Null on failure, with last error
// 259 when the cache is empty, 1009 when its index is damaged.
UrlCacheFindHandle FindFirstUrlCacheEntry(const char* search_pattern, UrlCacheEntryInfo* buffer,
                                          uint32_t* size);
// FindNextUrlCacheEntryA: the next entry, with the same buffer rule; 259 after
// the last. Entries deleted meanwhile are not returned; entries added
// meanwhile may be.
bool FindNextUrlCacheEntry(UrlCacheFindHandle find, UrlCacheEntryInfo* buffer, uint32_t* size);
bool FindCloseUrlCache(UrlCacheFindHandle find);

// DeleteUrlCacheEntry: removes the entry and its local copy. Fails with 2
// for an unknown URL and with 32, keeping the entry and its copy, while
// another process holds the copy open. A local copy outside the cache
// folder, or reached through a link, is never deleted; only the entry goes.
bool DeleteUrlCacheEntry(std::string_view url);

// CreateUrlCacheEntryA: a new unique file name in the cache for the URL
// (the file is created empty), to be written and then committed.
bool CreateUrlCacheEntry(std::string_view url, std::string_view extension, std::string* local_file);
// CommitUrlCacheEntryA: records the entry for the URL, replacing an older
// one (whose copy is deleted when it differs). The size is the local copy's.
bool CommitUrlCacheEntry(std::string_view url, std::string_view local_file, FileTime expire_time,
                         FileTime last_modified_time, uint32_t entry_type,
                         std::string_view header_info);

// Host path of the index of the prefix in force (tests and tools report it).
std::string UrlCacheIndexFile();

}  // namespace kst::platform
