// The browser's URL cache and history, and the recycle bin: the stores that
// usage traces live in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/files.h"
#include "platform/recycle_bin.h"
#include "platform/shell_folders.h"
#include "platform/url_cache.h"
#include "platform/url_history.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

// Reserves a local file for the URL, writes body into it, and commits it as a normal entry with an
// HTTP status line. Returns the Windows path of the copy, which tests map to the host to tamper
// with.
std::string AddCacheEntry(const std::string& url, const std::string& body) {
  std::string local;
  EXPECT_TRUE(CreateUrlCacheEntry(url, "", &local)) << GetLastError();
  std::FILE* f = OpenStream(local, "wb");
  EXPECT_NE(f, nullptr);
  std::fwrite(body.data(), 1, body.size(), f);
  std::fclose(f);
  EXPECT_TRUE(CommitUrlCacheEntry(url, local, 0, 0, kNormalCacheEntry, "HTTP/1.1 200 OK"));
  return local;
}

// Lists every entry's URL. The size is reset before each FindNext, because each call writes back
// the size it needs. The loop ends when FindNext fails, and that failure must be
// kErrorNoMoreItems. An empty cache returns an empty list with no handle to close.
std::vector<std::string> AllUrls() {
  std::vector<std::string> urls;
  std::vector<char> buffer(4096);
  uint32_t size = static_cast<uint32_t>(buffer.size());
  auto* info = reinterpret_cast<UrlCacheEntryInfo*>(buffer.data());
  UrlCacheFindHandle find = FindFirstUrlCacheEntry(nullptr, info, &size);
  if (!find) return urls;
  do {
    urls.push_back(info->source_url_name);
    size = static_cast<uint32_t>(buffer.size());
  } while (FindNextUrlCacheEntry(find, info, &size));
  EXPECT_EQ(GetLastError(), kErrorNoMoreItems);
  FindCloseUrlCache(find);
  return urls;
}

// An 8-byte buffer fails with kErrorInsufficientBuffer and gets the needed size; a retry with that
// size returns the same first entry. The 5000-character URL does not fit in 4096 bytes. FindNext
// therefore fails and reports a larger size, and once the buffer grows, that same entry is
// returned rather than skipped.
TEST(UrlCacheTest, SmallBufferReportsTheSizeAndTheSameEntryComesAgain) {
  testing::TempPrefix prefix;
  const std::string long_url = "http://example.test/" + std::string(5000, 'a') + ".html";
  AddCacheEntry("http://example.test/a.gif", "GIF89a");
  AddCacheEntry(long_url, "<html></html>");

  std::vector<char> buffer(4096);
  uint32_t size = 8;
  auto* info = reinterpret_cast<UrlCacheEntryInfo*>(buffer.data());
  EXPECT_EQ(FindFirstUrlCacheEntry(nullptr, info, &size), nullptr);
  EXPECT_EQ(GetLastError(), kErrorInsufficientBuffer);
  EXPECT_GT(size, sizeof(UrlCacheEntryInfo));
  UrlCacheFindHandle find = FindFirstUrlCacheEntry(nullptr, info, &size);
  ASSERT_NE(find, nullptr);
  EXPECT_STREQ(info->source_url_name, "http://example.test/a.gif");
  // size_low is the size of the stored copy: "GIF89a" is 6 bytes.
  EXPECT_EQ(info->size_low, 6u);
  ASSERT_NE(info->local_file_name, nullptr);
  EXPECT_NE(std::string(info->local_file_name).find("\\Content.IE5\\"), std::string::npos);

  size = static_cast<uint32_t>(buffer.size());
  EXPECT_FALSE(FindNextUrlCacheEntry(find, info, &size));
  EXPECT_EQ(GetLastError(), kErrorInsufficientBuffer);
  ASSERT_GT(size, long_url.size());
  buffer.resize(size);
  // info is pointed at the buffer again because resizing may move it.
  info = reinterpret_cast<UrlCacheEntryInfo*>(buffer.data());
  ASSERT_TRUE(FindNextUrlCacheEntry(find, info, &size));
  EXPECT_EQ(std::string(info->source_url_name), long_url);
  EXPECT_FALSE(FindNextUrlCacheEntry(find, info, &size));
  EXPECT_EQ(GetLastError(), kErrorNoMoreItems);
  FindCloseUrlCache(find);
}

// With no index at all, FindFirst reports kErrorNoMoreItems. An index filled with junk makes
// FindFirst fail with another error and makes delete fail, and the file is left byte for byte as
// it was.
TEST(UrlCacheTest, EmptyAndDamagedIndexes) {
  testing::TempPrefix prefix;
  uint32_t size = 4096;
  std::vector<char> buffer(size);
  auto* info = reinterpret_cast<UrlCacheEntryInfo*>(buffer.data());
  EXPECT_EQ(FindFirstUrlCacheEntry(nullptr, info, &size), nullptr);
  EXPECT_EQ(GetLastError(), kErrorNoMoreItems);

  testing::TempPrefix damaged;
  prefix.WriteHostFile(UrlCacheIndexFile(), std::string(4096, 'x'));
  EXPECT_EQ(FindFirstUrlCacheEntry(nullptr, info, &size), nullptr);
  EXPECT_EQ(GetLastError(), 1009u);
  std::string local;
  EXPECT_FALSE(DeleteUrlCacheEntry("http://example.test/"));
  EXPECT_EQ(testing::ReadHostFile(UrlCacheIndexFile()), std::string(4096, 'x'));
}

// Delete removes the local copy only when it is a plain file inside the cache folder. A copy held
// open elsewhere makes delete fail with kErrorSharingViolation, and the entry stays. A copy
// outside the cache, or one reached through a symlink, is left on disk while its entry goes.
TEST(UrlCacheTest, DeleteRemovesTheCopyUnlessHeldOrOutsideTheCache) {
  testing::TempPrefix prefix;
  const std::string plain = AddCacheEntry("http://example.test/plain.css", "body{}");
  const std::string held = AddCacheEntry("http://example.test/held.js", "var x;");
  // An entry whose copy lies outside the cache folder, and one reached through a link.
  prefix.WriteHostFile(prefix.Host("C:\\keep.txt"), "mine");
  ASSERT_TRUE(CommitUrlCacheEntry("http://example.test/outside", "C:\\keep.txt", 0, 0,
                                  kNormalCacheEntry, ""));
  const std::string linked = AddCacheEntry("http://example.test/linked.txt", "x");
  std::filesystem::remove(prefix.Host(linked));
  // The cache copy is swapped for a symlink to the user's file, which must survive the delete.
  std::filesystem::create_symlink(prefix.Host("C:\\keep.txt"), prefix.Host(linked));

  EXPECT_TRUE(DeleteUrlCacheEntry("http://example.test/plain.css"));
  EXPECT_EQ(GetFileAttributes(plain), kInvalidFileAttributes);

  std::FILE* open_elsewhere = std::fopen(prefix.Host(held).c_str(), "rb");
  ASSERT_NE(open_elsewhere, nullptr);
  EXPECT_FALSE(DeleteUrlCacheEntry("http://example.test/held.js"));
  EXPECT_EQ(GetLastError(), kErrorSharingViolation);
  EXPECT_NE(GetFileAttributes(held), kInvalidFileAttributes);
  std::fclose(open_elsewhere);

  EXPECT_TRUE(DeleteUrlCacheEntry("http://example.test/outside"));
  EXPECT_TRUE(DeleteUrlCacheEntry("http://example.test/linked.txt"));
  EXPECT_EQ(testing::ReadHostFile(prefix.Host("C:\\keep.txt")), "mine");

  // An unknown URL fails with kErrorFileNotFound, and the final listing shows only the held entry
  // survived.
  EXPECT_FALSE(DeleteUrlCacheEntry("http://example.test/never"));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  EXPECT_EQ(AllUrls(), std::vector<std::string>{"http://example.test/held.js"});
}

// Creates the history store through its class id; a failure shows as an empty pointer plus a
// failed expectation.
ComPtr<IUrlHistoryStg2> History() {
  ComPtr<IUrlHistoryStg2> history;
  EXPECT_EQ(CreateInstance(kClsidCUrlHistory, &history), kSOk);
  return history;
}

// Walks the whole history folder, subfolders included, and collects every index.dat.
std::vector<std::string> HistoryContainers(const testing::TempPrefix& prefix) {
  std::vector<std::string> found;
  const std::string root = prefix.Host(SpecialFolderPath(kCsidlHistory));
  for (auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.path().filename() == "index.dat") found.push_back(e.path());
  }
  return found;
}

// Adding the same URL twice counts a second visit, not a second record, so two URLs remain. The
// single container lies in an MSHist01 subfolder. A repeated DeleteUrl returns kSFalse, and after
// ClearHistory nothing is listed and QueryUrl fails.
TEST(UrlHistoryTest, VisitsAreRecordedAndClearingLeavesOnlyFreedBytes) {
  testing::TempPrefix prefix;
  ComPtr<IUrlHistoryStg2> history = History();
  ASSERT_TRUE(history);
  ASSERT_EQ(history->AddUrl("http://news.test/", "News", 0), kSOk);
  ASSERT_EQ(history->AddUrl("http://shop.test/cart", "Cart", 0), kSOk);
  ASSERT_EQ(history->AddUrl("http://news.test/", "News", 0), kSOk);
  std::vector<StatUrl> urls;
  ASSERT_EQ(history->EnumUrls(&urls), kSOk);
  ASSERT_EQ(urls.size(), 2u);
  StatUrl news;
  ASSERT_EQ(history->QueryUrl("http://news.test/", 0, &news), kSOk);
  EXPECT_EQ(news.visits, 2u);
  EXPECT_EQ(news.title, "News");

  const std::vector<std::string> containers = HistoryContainers(prefix);
  ASSERT_EQ(containers.size(), 1u);
  EXPECT_NE(containers[0].find("/MSHist01"), std::string::npos);

  EXPECT_EQ(history->DeleteUrl("http://shop.test/cart", 0), kSOk);
  EXPECT_EQ(history->DeleteUrl("http://shop.test/cart", 0), kSFalse);
  ASSERT_EQ(history->ClearHistory(), kSOk);
  ASSERT_EQ(history->EnumUrls(&urls), kSOk);
  EXPECT_TRUE(urls.empty());
  EXPECT_EQ(history->QueryUrl("http://news.test/", 0, &news), HResultFromWin32(2));
  // The freed records stay readable in the file until overwritten.
  EXPECT_NE(testing::ReadHostFile(containers[0]).find("http://news.test/"), std::string::npos);
}

// Everything after the header is zeroed, and bytes shaped partly like a record are appended.
// Enumerating still succeeds and finds nothing, and a URL added afterwards is the only one listed.
TEST(UrlHistoryTest, ZeroedAndDamagedContainersOnlyLoseWhatTheyNoLongerHold) {
  testing::TempPrefix prefix;
  ComPtr<IUrlHistoryStg2> history = History();
  ASSERT_EQ(history->AddUrl("http://old.test/", "", 0), kSOk);
  const std::string container = HistoryContainers(prefix).at(0);
  std::string data = testing::ReadHostFile(container);
  ASSERT_GT(data.size(), kHistoryHeaderSize);
  // Zero everything after the header, then add junk that looks half like a record.
  data.replace(kHistoryHeaderSize, std::string::npos, data.size() - kHistoryHeaderSize, '\0');
  data += std::string("URL \xff\xff\xff\x7f", 8) + std::string(13, '\x01');
  prefix.WriteHostFile(container, data);
  std::vector<StatUrl> urls;
  ASSERT_EQ(history->EnumUrls(&urls), kSOk);
  EXPECT_TRUE(urls.empty());
  ASSERT_EQ(history->AddUrl("http://new.test/", "", 0), kSOk);
  ASSERT_EQ(history->EnumUrls(&urls), kSOk);
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0].url, "http://new.test/");
}

// Each recycled file moves into the bin as "D", the lower-case drive letter, a running index and
// its original extension. Recycling a file that is already gone fails with kErrorFileNotFound.
// INFO2 holds a 20-byte header plus one 800-byte record per file.
TEST(RecycleBinTest, RecycledFilesAreRecordedAndEmptyingKeepsWhatIsHeldOpen) {
  testing::TempPrefix prefix;
  prefix.WriteHostFile(prefix.Host("C:\\docs\\a.txt"), "alpha");
  prefix.WriteHostFile(prefix.Host("C:\\docs\\b.doc"), "beta");
  ASSERT_TRUE(RecyclePath("C:\\docs\\a.txt"));
  ASSERT_TRUE(RecyclePath("C:\\docs\\b.doc"));
  EXPECT_FALSE(RecyclePath("C:\\docs\\a.txt"));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);

  // The drive letter may be given in lower case. The bin is a subfolder of C:\RECYCLER whose name
  // starts with "S-1-5-21-".
  const std::string bin = RecycleBinFolder('c');
  EXPECT_EQ(bin.rfind("C:\\RECYCLER\\S-1-5-21-", 0), 0u) << bin;
  EXPECT_EQ(testing::ReadHostFile(prefix.Host(bin + "\\Dc0.txt")), "alpha");
  EXPECT_EQ(testing::ReadHostFile(prefix.Host(bin + "\\Dc1.doc")), "beta");
  const std::string info2 = testing::ReadHostFile(prefix.Host(bin + "\\INFO2"));
  ASSERT_EQ(info2.size(), 20u + 2 * 800u);
  // The 14 bytes compared are the 13-character path plus its terminating nul.
  EXPECT_EQ(info2.substr(20, 14), std::string("C:\\docs\\a.txt", 14));
  prefix.WriteHostFile(prefix.Host(bin + "\\desktop.ini"), "[.ShellClassInfo]");

  std::FILE* held = std::fopen(prefix.Host(bin + "\\Dc1.doc").c_str(), "rb");
  ASSERT_NE(held, nullptr);
  // With Dc1.doc open, emptying removes the rest and returns kErrorSharingViolation. The open file
  // and its record are kept, shrinking INFO2 to one record, and desktop.ini is left in place.
  EXPECT_EQ(SHEmptyRecycleBin("", kSherbNoConfirmation | kSherbNoProgressUi | kSherbNoSound),
            kErrorSharingViolation);
  std::fclose(held);
  EXPECT_EQ(GetFileAttributes(bin + "\\Dc0.txt"), kInvalidFileAttributes);
  EXPECT_NE(GetFileAttributes(bin + "\\Dc1.doc"), kInvalidFileAttributes);
  EXPECT_NE(GetFileAttributes(bin + "\\desktop.ini"), kInvalidFileAttributes);
  EXPECT_EQ(testing::ReadHostFile(prefix.Host(bin + "\\INFO2")).size(), 20u + 800u);

  // Once the file is closed, emptying again returns 0 and leaves INFO2 with only its 20-byte
  // header.
  EXPECT_EQ(SHEmptyRecycleBin("", 7), 0u);
  EXPECT_EQ(GetFileAttributes(bin + "\\Dc1.doc"), kInvalidFileAttributes);
  EXPECT_EQ(testing::ReadHostFile(prefix.Host(bin + "\\INFO2")).size(), 20u);
}

TEST(RecycleBinTest, Windows9xKeepsOneRecycledFolderPerDrive) {
  // With the "98" system setting, each drive has one C:\RECYCLED folder with no per-user
  // subfolder, but files are still named as Dc0.
  testing::TempPrefix prefix({.prefix = "", .os = "98"});
  prefix.WriteHostFile(prefix.Host("C:\\x.bin"), "x");
  ASSERT_TRUE(RecyclePath("C:\\x.bin"));
  EXPECT_EQ(RecycleBinFolder('C'), "C:\\RECYCLED");
  EXPECT_EQ(testing::ReadHostFile(prefix.Host("C:\\RECYCLED\\Dc0.bin")), "x");
}

}  // namespace
}  // namespace kst::platform
