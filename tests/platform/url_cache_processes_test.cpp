// Browsers and a cleaner in processes of their own on one URL cache: however
// their calls interleave, every entry keeps a copy of its own and every copy
// an entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/shell_folders.h"
#include "platform/url_cache.h"
#include "platform/win_error.h"
#include "tests/support/child_processes.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

// URL to local copy of every entry; false when the enumeration fails.
bool ReadEntries(std::map<std::string, std::string>* entries) {
  std::vector<char> buffer(4096);
  uint32_t size = static_cast<uint32_t>(buffer.size());
  auto* info = reinterpret_cast<UrlCacheEntryInfo*>(buffer.data());
  UrlCacheFindHandle find = FindFirstUrlCacheEntry(nullptr, info, &size);
  if (!find) return GetLastError() == kErrorNoMoreItems;
  do {
    (*entries)[info->source_url_name] = info->local_file_name ? info->local_file_name : "";
    size = static_cast<uint32_t>(buffer.size());
  } while (FindNextUrlCacheEntry(find, info, &size));
  const bool ended = GetLastError() == kErrorNoMoreItems;
  FindCloseUrlCache(find);
  return ended;
}

// Adds the pages again and again; each copy holds its own URL.
bool Browse(int browser, int pages) {
  for (int n = 0; n < pages; ++n) {
    // One file name for every site, so numbered names are freed by the
    // cleaner and handed out again; sites come back, so entries get replaced.
    const std::string url = "http://site" + std::to_string(n % 12) + ".b" +
                            std::to_string(browser) + ".test/index.html";
    std::string local;
    if (!CreateUrlCacheEntry(url, "", &local)) return false;
    std::FILE* f = OpenStream(local, "wb");
    if (!f) return false;
    std::fputs(url.c_str(), f);
    std::fclose(f);
    if (!CommitUrlCacheEntry(url, local, 0, 0, kNormalCacheEntry, "HTTP/1.1 200 OK")) return false;
  }
  return true;
}

bool Clean(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    std::map<std::string, std::string> entries;
    if (!ReadEntries(&entries)) return false;
    for (const auto& [url, local] : entries) DeleteUrlCacheEntry(url);
  }
  return true;
}

TEST(UrlCacheProcessesTest, EntriesAndCopiesStayPairedWhileBrowsersAddAndACleanerDeletes) {
  testing::TempPrefix prefix;
  constexpr int kBrowsers = 3;
  // Every process meets a new index: creating it at once is part of the race.
  std::vector<std::function<bool()>> bodies;
  for (int b = 0; b < kBrowsers; ++b) bodies.push_back([b] { return Browse(b, 150); });
  bodies.push_back([] { return Clean(80); });
  EXPECT_EQ(testing::RunChildren(bodies), std::vector<int>(kBrowsers + 1, 0));

  std::map<std::string, std::string> entries;
  ASSERT_TRUE(ReadEntries(&entries)) << GetLastError();
  std::map<std::string, std::string> copies;  // host path to URL
  for (const auto& [url, local] : entries) {
    const std::string host = prefix.Host(local);
    EXPECT_EQ(testing::ReadHostFile(host), url) << local;
    EXPECT_TRUE(copies.emplace(host, url).second) << local << " is shared";
  }
  const std::string content = prefix.Host(SpecialFolderPath(kCsidlInternetCache));
  for (const auto& e : std::filesystem::recursive_directory_iterator(content)) {
    if (e.is_regular_file()) {
      EXPECT_TRUE(copies.count(e.path().string())) << e.path() << " has no entry";
    }
  }
}

}  // namespace
}  // namespace kst::platform
