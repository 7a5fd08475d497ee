// The cleaners of the nine categories against small prefixes: what goes,
// what stays, and the counters they leave in userinfo.ini.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "clean/browser_traces.h"
#include "clean/cleaning_run.h"
#include "clean/trace_files.h"
#include "clean/windows_traces.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/recycle_bin.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/shell_folders.h"
#include "platform/url_cache.h"
#include "platform/win_error.h"
#include "tests/clean/clean_fixture.h"
#include "tools/traces/trace_writer.h"

namespace kst::clean {
namespace {

using platform::RegRoot;

// Fixture for the cleaners: SetUp creates the program folder, stores it as the kDir setting under
// the machine settings key, keeps the cookie and history folders the cleaners work in, and moves
// the executable path into the program folder.
class TraceCleaningTest : public testing::CleanFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::CreateDirectory("C:\\Program Files\\Kestrel"));
    ASSERT_TRUE(core::WriteRegString(RegRoot::kLocalMachine, core::kSettingsKey,
                                     core::setting::kDir, "C:\\Program Files\\Kestrel"));
    cookies_ = platform::SpecialFolderPath(platform::kCsidlCookies);
    history_ = platform::SpecialFolderPath(platform::kCsidlHistory);
    // userinfo.ini lives beside the program, which must be the prefix's one.
    core::OverrideExecutablePath("C:\\Program Files\\Kestrel\\KstApp.exe");
  }
  // An empty path ends the override set in SetUp, so the next test starts without it.
  void TearDown() override { core::OverrideExecutablePath(""); }
  // Joins both counters of a userinfo.ini section as "items/bytes" so one comparison checks both;
  // two cookies of 100 and 200 bytes read as "2/300".
  std::string Counters(const char* section) {
    const TraceAmount a = ReadCounters(section);
    return std::to_string(a.items) + "/" + std::to_string(a.bytes);
  }
  // Opens with read-control access only and reports success as existence, so a key whose security
  // refuses even that reads as absent; the guarded-key tests call RegOpenKey themselves to tell a
  // denied key from a missing one.
  bool KeyExists(RegRoot root, const std::string& path) {
    platform::RegKey key;
    return platform::RegOpenKey(platform::RootKey(root), path, platform::kReadControl, &key) == 0;
  }
  // Creates the key under the current user and adds one string value per number, named "url" plus
  // the number, so a list such as {1, 2, 4} leaves a gap at url3.
  void SetValues(const std::string& path, std::initializer_list<int> numbers) {
    platform::RegKey key;
    ASSERT_EQ(platform::RegCreateKey(platform::RootKey(RegRoot::kCurrentUser), path,
                                     platform::kKeyAllAccess, &key),
              0u);
    for (int n : numbers) platform::RegSetString(key, "url" + std::to_string(n), "http://x.test/");
  }

  std::string cookies_, history_;
};

// The whole count adds a.txt 5, empty.txt 0, INDEX.DAT 2, Desktop.ini 1 and INFO2 1, giving 5
// files and 9 bytes, so the linked folder's 4000-byte big.bin is never reached. The trace count
// drops the store files INDEX.DAT, Desktop.ini and INFO2 and keeps a.txt and empty.txt: 2 files, 5
// bytes.
TEST_F(TraceCleaningTest, CountingSkipsStoreFilesOnlyInTheTraceCountAndNeverFollowsLinks) {
  Write("C:\\t\\a.txt", "12345");
  Write("C:\\t\\empty.txt", "");
  Write("C:\\t\\sub\\INDEX.DAT", "xx");
  Write("C:\\t\\sub\\Desktop.ini", "x");
  Write("C:\\t\\INFO2", "x");
  Write("C:\\elsewhere\\big.bin", std::string(4000, 'b'));
  std::filesystem::create_directory_symlink(prefix_.Host("C:\\elsewhere"),
                                            prefix_.Host("C:\\t\\link"));
  const TraceAmount all = CountFolderFiles("C:\\t");
  EXPECT_EQ(all.items, 5);
  EXPECT_EQ(all.bytes, 9);
  // CountTraceFiles is given the folder with its trailing backslash, unlike CountFolderFiles
  // above.
  const TraceAmount traces = CountTraceFiles("C:\\t\\");
  EXPECT_EQ(traces.items, 2);
  EXPECT_EQ(traces.bytes, 5);
}

// Values are read from url1 upward and stop at the first missing number or at 24: {1, 2, 4} stops
// at url3 and counts 2, and the run of 25 values counts 24. The key goes in every case, so
// SetValues recreates it each time.
TEST_F(TraceCleaningTest, AddressBarCountsConsecutiveValuesUpTo24AndDeletesTheKey) {
  const std::string typed = "Software\\Microsoft\\Internet Explorer\\TypedURLs";
  struct Case {
    std::initializer_list<int> numbers;
    const char* counters;
  } cases[] = {
      {{1, 2, 4}, "2/0"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
       "24/0"},
      {{2, 3}, "1/0"},  // nothing read: the reset values stay
  };
  for (const Case& c : cases) {
    // Each case starts from 1/0, so a case that reads nothing cannot show the previous case's
    // result.
    WriteCounters("CLNADDRESSBAR", 1, 0);
    SetValues(typed, c.numbers);
    CleanAddressBar();
    EXPECT_EQ(Counters("CLNADDRESSBAR"), c.counters);
    EXPECT_FALSE(KeyExists(RegRoot::kCurrentUser, typed));
  }
}

// All four containers are written before a single CleanHistory call. Only the index.dat inside an
// MSHist folder is wiped, and only past its first 20480 bytes: the 30000-byte one keeps 20480
// bytes of 'h' followed by 9520 zero bytes, while the day folder's file, exactly 20480 bytes long,
// has nothing past the header and stays as written.
TEST_F(TraceCleaningTest, HistoryContainersAreWipedPastTheirHeaderOnlyInMsHistFolders) {
  const std::string day = history_ + "\\History.IE5\\MSHist012024010120240102";
  struct Case {
    std::string folder;
    size_t size;
    bool wiped;
  } cases[] = {
      {day, 20480, false},
      {history_ + "\\History.IE5\\MSHist012024010220240103", 30000, true},
      {history_ + "\\History.IE5\\mshist_lower", 30000, false},  // "MSHist" is matched with case
      {history_ + "\\History.IE5", 30000, false},
  };
  for (const Case& c : cases) Write(c.folder + "\\index.dat", std::string(c.size, 'h'));
  CleanHistory();
  for (const Case& c : cases) {
    const std::string data = Read(c.folder + "\\index.dat");
    // The size is asserted first because the wipe works in place and must neither shorten nor grow
    // a container.
    ASSERT_EQ(data.size(), c.size) << c.folder;
    if (c.wiped) {
      EXPECT_EQ(data, std::string(20480, 'h') + std::string(9520, '\0')) << c.folder;
    } else {
      EXPECT_EQ(data, std::string(c.size, 'h')) << c.folder;
    }
  }
  // A container that cannot be opened is skipped.
  TruncateIndexDat(day, "missing.dat");
}

// Every regular file under the history folder, at any depth, is read whole and must no longer
// contain the visited host name.
TEST_F(TraceCleaningTest, HistoryCleaningLeavesNoVisitReadable) {
  ASSERT_TRUE(traces::AddHistory("http://diary.test/secret", "Secret"));
  CleanHistory();
  for (auto& e : std::filesystem::recursive_directory_iterator(prefix_.Host(history_))) {
    if (e.is_regular_file()) {
      EXPECT_EQ(testing::ReadHostFile(e.path()).find("diary.test"), std::string::npos) << e.path();
    }
  }
  EXPECT_EQ(Counters("CLNHISTORY"), "1/0");  // reset by nobody here: the read default
}

// Of the four cookies, a (100 bytes) and b (200 bytes) can go, kept is read-only, and held is kept
// open from the host side for the whole CleanCookies call.
TEST_F(TraceCleaningTest, CookiesGoExceptReadOnlyAndHeldOpenOnesWhichAreNotCounted) {
  ASSERT_TRUE(traces::AddCookie("a.test", std::string(100, 'a')));
  ASSERT_TRUE(traces::AddCookie("b.test", std::string(200, 'b')));
  ASSERT_TRUE(traces::AddCookie("kept.test", "keep", /*read_only=*/true));
  ASSERT_TRUE(traces::AddCookie("held.test", "held"));
  const std::string held = cookies_ + "\\user@held.test[1].txt";
  Write(cookies_ + "\\index.dat", "store");
  const std::string witness = Witness(cookies_ + "\\user@a.test[1].txt");
  // The file is opened before cleaning and closed only after CleanCookies returns.
  std::FILE* open_elsewhere = std::fopen(prefix_.Host(held).c_str(), "rb");
  ASSERT_NE(open_elsewhere, nullptr);
  WriteCounters("CLNIECOOKIE", 1, 0);
  EXPECT_TRUE(CleanCookies());
  std::fclose(open_elsewhere);
  // Only a and b are counted, 100 + 200 = 300 bytes, replacing the 1/0 written above; CleanCookies
  // still reports true though two cookies stay on disk.
  EXPECT_EQ(Counters("CLNIECOOKIE"), "2/300");
  // The witness shows a's file as last written: a whole 1024-byte block of spaces over its 100
  // bytes before removal.
  EXPECT_EQ(testing::ReadHostFile(witness), std::string(1024, ' '));
  EXPECT_TRUE(Exists(cookies_ + "\\user@kept.test[1].txt"));
  EXPECT_EQ(Read(held), "held");
  EXPECT_TRUE(Exists(cookies_ + "\\index.dat"));
}

TEST_F(TraceCleaningTest, OddNamesAndLongPathsAreCleanedWithoutHarm) {
  // A name that is not UTF-8, and Documents records nested past 260 characters.
  prefix_.WriteHostFile(prefix_.Host(cookies_) + "/user@\xff\xfe.test[1].txt", "odd");
  const std::string recent = platform::SpecialFolderPath(platform::kCsidlRecent);
  // Each pass below adds 41 characters, a backslash and 40 'd', until the path is at least 300
  // long.
  std::string deep = recent;
  while (deep.size() < 300) deep += "\\" + std::string(40, 'd');
  Write(deep + "\\record.lnk", "x");
  Write("C:\\outside.txt", "stays");
  EXPECT_TRUE(CleanCookies());
  EXPECT_TRUE(CleanRecentDocuments());
  // Both folders must hold no files afterwards, the cookie with the non-UTF-8 name included, while
  // a file outside both stays as written.
  EXPECT_EQ(CountFolderFiles(cookies_).items, 0);
  EXPECT_EQ(CountFolderFiles(recent).items, 0);
  EXPECT_EQ(Read("C:\\outside.txt"), "stays");
}

// The cookie folder itself is replaced by a directory link to C:\precious; CleanCookies still
// returns true, leaves notes.txt as written and counts nothing, so the counters keep the 1/0 set
// before it.
TEST_F(TraceCleaningTest, ACookieFolderReachedThroughALinkIsLeftAlone) {
  Write("C:\\precious\\notes.txt", "mine");
  std::filesystem::remove_all(prefix_.Host(cookies_));
  std::filesystem::create_directory_symlink(prefix_.Host("C:\\precious"), prefix_.Host(cookies_));
  WriteCounters("CLNIECOOKIE", 1, 0);
  EXPECT_TRUE(CleanCookies());
  EXPECT_EQ(Read("C:\\precious\\notes.txt"), "mine");
  EXPECT_EQ(Counters("CLNIECOOKIE"), "1/0");
}

// The three bodies weigh 300 + 700 + 4 ("long") = 1004 bytes, and the entry whose URL runs past
// 6000 characters is counted like the others; after cleaning the CLNIETEMP counters equal what
// CountCacheEntries found and no entry is left.
TEST_F(TraceCleaningTest, BrowserCacheCleaningRemovesWhatTheCountFound) {
  ASSERT_TRUE(traces::AddCacheEntry("http://a.test/1.html", std::string(300, 'x')));
  ASSERT_TRUE(traces::AddCacheEntry("http://a.test/2.gif", std::string(700, 'y')));
  ASSERT_TRUE(traces::AddCacheEntry("http://a.test/" + std::string(6000, 'l'), "long"));
  const TraceAmount found = CountCacheEntries();
  EXPECT_EQ(found.items, 3);
  EXPECT_EQ(found.bytes, 1004);
  EXPECT_TRUE(CleanBrowserCache());
  EXPECT_EQ(Counters("CLNIETEMP"), "3/1004");
  EXPECT_EQ(CountCacheEntries().items, 0);
}

// The trace tool adds 40 cache entries on another thread while this one cleans 20 times; browsing
// is written by that thread and read only after join. Whatever the interleaving, entries and files
// in the cache folder must agree in count and bytes, and one last clean empties the cache.
TEST_F(TraceCleaningTest, CacheStaysWholeWhileAnotherProcessBrowses) {
  testing::ToolResult browsing;
  std::thread browser([&] {
    browsing = testing::RunTool({testing::ToolPath("kst-traces"), "make", "40"}, prefix_.dir());
  });
  for (int i = 0; i < 20; ++i) CleanBrowserCache();
  browser.join();
  ASSERT_EQ(browsing.exit_code, 0) << browsing.output;
  // Every entry left still has its copy, and every copy left has its entry.
  const TraceAmount entries = CountCacheEntries();
  const TraceAmount files =
      CountFolderFiles(platform::SpecialFolderPath(platform::kCsidlInternetCache));
  EXPECT_EQ(entries.items, files.items);
  EXPECT_EQ(entries.bytes, files.bytes);
  CleanBrowserCache();
  EXPECT_EQ(CountCacheEntries().items, 0);
}

// k is the protected storage key followed by the current user's SID string. Before cleaning the
// data key opens and HasAutoCompleteData returns 1; afterwards the data key and the IntelliForms
// key are gone, opening k to query values gives access denied, and HasAutoCompleteData returns 0.
TEST_F(TraceCleaningTest, AutoCompleteBehindAGuardedKeyIsDeletedAndTheGuardPutBack) {
  ASSERT_TRUE(traces::AddAutoComplete("q", "words"));
  platform::Sid sid;
  ASSERT_TRUE(platform::GetTokenUserSid(&sid));
  const std::string k = std::string(kProtectedStorageKey) + UserSidString(sid);
  const std::string data = k + "\\Data\\" + kAutoCompleteSubkey;
  ASSERT_TRUE(KeyExists(RegRoot::kCurrentUser, data));
  EXPECT_EQ(HasAutoCompleteData(), 1);
  CleanAutoComplete();
  EXPECT_FALSE(KeyExists(RegRoot::kCurrentUser, data));
  EXPECT_FALSE(
      KeyExists(RegRoot::kCurrentUser, "Software\\Microsoft\\Internet Explorer\\IntelliForms"));
  platform::RegKey key;
  EXPECT_EQ(platform::RegOpenKey(platform::RootKey(RegRoot::kCurrentUser), k,
                                 platform::kKeyQueryValue, &key),
            platform::kErrorAccessDenied);  // guarded again
  EXPECT_EQ(HasAutoCompleteData(), 0);
}

// The data key is created freely, then k gets an SDDL descriptor with SYSTEM as owner and full key
// access for SYSTEM alone, inherited by objects and containers; after CleanAutoComplete the data
// key must still refuse even read-control access.
TEST_F(TraceCleaningTest, AutoCompleteOfAnotherOwnerStaysAndNothingElseIsWidened) {
  platform::Sid sid;
  ASSERT_TRUE(platform::GetTokenUserSid(&sid));
  const std::string k = std::string(kProtectedStorageKey) + UserSidString(sid);
  platform::RegKey key;
  ASSERT_EQ(
      platform::RegCreateKey(platform::RootKey(RegRoot::kCurrentUser),
                             k + "\\Data\\" + kAutoCompleteSubkey, platform::kKeyAllAccess, &key),
      0u);
  platform::RegKey top;
  ASSERT_EQ(
      platform::RegOpenKey(platform::RootKey(RegRoot::kCurrentUser), k, platform::kWriteDac, &top),
      0u);
  ASSERT_EQ(platform::RegSetKeySecurity(top, "O:SYD:(A;OICI;KA;;;SY)"), 0u);
  CleanAutoComplete();
  EXPECT_EQ(
      platform::RegOpenKey(platform::RootKey(RegRoot::kCurrentUser),
                           k + "\\Data\\" + kAutoCompleteSubkey, platform::kReadControl, &key),
      platform::kErrorAccessDenied);  // still there, still guarded
}

// An empty user name selects the "*Default*" part of the protected storage key; the subkey x makes
// the data key non-empty, and the whole data key must go.
TEST_F(TraceCleaningTest, AnEmptyUserNameCleansTheDefaultUsersData) {
  const std::string data =
      std::string(kProtectedStorageKey) + "*Default*\\Data\\" + kAutoCompleteSubkey;
  platform::RegKey key;
  ASSERT_EQ(platform::RegCreateKey(platform::RootKey(RegRoot::kCurrentUser), data + "\\x",
                                   platform::kKeyAllAccess, &key),
            0u);
  DeleteAutoCompleteStores("");
  EXPECT_FALSE(KeyExists(RegRoot::kCurrentUser, data));
}

// The temporary path, once its trailing backslash and any spaces, carriage returns and line feeds
// before it are dropped, must equal TMP byte for byte and contain "temp" past position 0; the
// folder comes back lower-cased, so "C:\Temp\" with TMP "C:\Temp" yields "c:\temp".
// Contemporary\Work holds "temp" only inside an earlier folder name and is refused, and so is an
// empty path.
TEST_F(TraceCleaningTest, TemporaryFolderMustAgreeWithTmpAndNameATempFolder) {
  struct Case {
    const char* temp_path;
    const char* tmp;
    const char* folder;  // nullptr: refused
  } cases[] = {
      {"C:\\Temp\\", "C:\\Temp", "c:\\temp"},
      {"C:\\TEMP\\", "C:\\TEMP\\", nullptr},  // TMP with its trailing backslash never matches
      {"C:\\Temp\\", "c:\\temp", nullptr},    // byte comparison
      {"C:\\", "C:", nullptr},                // the root fails the "temp" test
      {"temp\\", "temp", nullptr},            // "temp" at position 0
      {"C:\\Contemporary\\Work\\", "C:\\Contemporary\\Work", nullptr},  // not a temp folder itself
      {"C:\\Temp \r\n\\", "C:\\Temp", "c:\\temp"},
      {"", "C:\\Temp", nullptr},
  };
  for (const Case& c : cases) {
    std::string folder;
    const bool ok = TempFolderAgrees(c.temp_path, c.tmp, &folder);
    EXPECT_EQ(ok, c.folder != nullptr) << c.temp_path << " / " << c.tmp;
    // Checking c.folder as well keeps a wrong acceptance of a refused case from building a string
    // out of nullptr; the EXPECT above already reports that failure.
    if (ok && c.folder) {
      EXPECT_EQ(folder, c.folder);
    }
  }
}

// With KESTREL_ENV_TMP naming C:\Temp, the clean counts both files, the nested one included, as 2
// files of 10 + 20 = 30 bytes, removes them and leaves C:\Temp standing as a directory.
TEST_F(TraceCleaningTest, SystemTempIsEmptiedAndMadeAgain) {
  setenv("KESTREL_ENV_TMP", "C:\\Temp", 1);
  Write("C:\\Temp\\a.tmp", std::string(10, 'a'));
  Write("C:\\Temp\\sub\\b.tmp", std::string(20, 'b'));
  CleanSystemTemp();
  EXPECT_EQ(Counters("CLNTEMP"), "2/30");
  EXPECT_EQ(platform::GetFileAttributes("C:\\Temp") & platform::kAttrDirectory,
            platform::kAttrDirectory);
  EXPECT_FALSE(Exists("C:\\Temp\\a.tmp"));
  // A temporary folder that would hold the system folder is never removed.
  setenv("KESTREL_ENV_TMP", "C:\\Windows\\..\\Temp\\..", 1);
  // The path set above resolves through its ".." parts to C:\, which holds C:\Windows, so keep.txt
  // must survive this second call.
  Write("C:\\Windows\\keep.txt", "k");
  CleanSystemTemp();
  EXPECT_TRUE(Exists("C:\\Windows\\keep.txt"));
  // Clearing the variable keeps it from reaching later tests in the same process.
  unsetenv("KESTREL_ENV_TMP");
}

// In the first bin only INFO2, unchanged, and desktop.ini, though written in lower case, remain;
// Dc1.txt's 1500 bytes are overwritten by 2048 spaces, two 1024-byte blocks, and the nested
// RECYCLED folder goes as well. In the second bin the lower-case info2 is handled as an ordinary
// file: its 10 bytes are overwritten by one block of spaces and it is removed.
TEST_F(TraceCleaningTest, RecycledFolderKeepsExactlyInfo2AndDesktopIni) {
  Write("C:\\recycled\\INFO2", "index");
  Write("C:\\recycled\\desktop.ini", "shell");
  Write("C:\\recycled\\Dc1.txt", std::string(1500, 'd'));
  Write("C:\\recycled\\RECYCLED\\inner.txt", "inner");
  Write("C:\\other\\recycled\\info2", std::string(10, 'i'));  // another bin, the lower-case name
  const std::string dc1 = Witness("C:\\recycled\\Dc1.txt");
  const std::string lower = Witness("C:\\other\\recycled\\info2");
  ShredRecycledFolder("C:\\recycled\\");
  ShredRecycledFolder("C:\\other\\recycled\\");
  EXPECT_EQ(Read("C:\\recycled\\INFO2"), "index");
  EXPECT_TRUE(Exists("C:\\recycled\\desktop.ini"));
  EXPECT_EQ(testing::ReadHostFile(dc1), std::string(2048, ' '));
  EXPECT_EQ(testing::ReadHostFile(lower), std::string(1024, ' '));
  EXPECT_FALSE(Exists("C:\\other\\recycled\\info2"));
  EXPECT_FALSE(Exists("C:\\recycled\\RECYCLED"));
}

// The counted bytes are the two files' 100 + 50 = 150 plus two 800-byte records, 1600, giving
// 1750. Dc0.txt is overwritten by one block of spaces, Dc1.txt is removed and INFO2 is kept.
TEST_F(TraceCleaningTest, RecycleBinOfTheUserIsOverwrittenEmptiedAndCounted) {
  ASSERT_TRUE(traces::AddRecycledFile("C:\\one.txt", std::string(100, '1')));
  ASSERT_TRUE(traces::AddRecycledFile("C:\\two.txt", std::string(50, '2')));
  const std::string bin = platform::RecycleBinFolder('C');
  const std::string witness = Witness(bin + "\\Dc0.txt");
  CleanRecycleBin();
  EXPECT_EQ(testing::ReadHostFile(witness), std::string(1024, ' '));
  // The bytes include the records INFO2 no longer holds (two of 800 bytes).
  EXPECT_EQ(Counters("CLNRECYCLE"), "2/1750");
  EXPECT_FALSE(Exists(bin + "\\Dc1.txt"));
  EXPECT_TRUE(Exists(bin + "\\INFO2"));
}

TEST_F(TraceCleaningTest, DocumentsRecordsGoWithTheirFolders) {
  ASSERT_TRUE(traces::AddDocumentRecord("C:\\letter.doc"));
  const std::string recent = platform::SpecialFolderPath(platform::kCsidlRecent);
  Write(recent + "\\old\\x.lnk", "x");
  Write("C:\\letter.doc", "the document itself");
  EXPECT_TRUE(CleanRecentDocuments());
  EXPECT_EQ(CountFolderFiles(recent).items, 0);
  EXPECT_EQ(Read("C:\\letter.doc"), "the document itself");
  // The tool's record and the hand-made old\x.lnk give 2 items; the document the record points at
  // stays untouched.
  EXPECT_EQ(ReadCounters("CLNRECENT").items, 2);
}

// HasSearchHistory returns an int, 0 with no record and 1 once the trace tool has added one.
TEST_F(TraceCleaningTest, SearchRecordsAreFoundAndDeleted) {
  EXPECT_EQ(HasSearchHistory(), 0);
  ASSERT_TRUE(traces::AddSearchRecord("plans"));
  EXPECT_EQ(HasSearchHistory(), 1);
  CleanSearchHistory();
  EXPECT_EQ(HasSearchHistory(), 0);
}

// Only kCookies is selected and both flags are true. The selected cookies section becomes 1/0
// though nothing is found, the unselected history section is written as 0/0, and the recycle
// counters written beforehand stay 7/700 because no group holding the recycle bin ran.
TEST_F(TraceCleaningTest, GroupsResetTheirCountersFromTheSelection) {
  CleaningSet selection;
  selection.Set(kCookies, 1);
  WriteCounters("CLNRECYCLE", 7, 700);
  CleanGroups(selection, true, true);
  EXPECT_EQ(Counters("CLNIECOOKIE"), "1/0");   // selected, nothing there
  EXPECT_EQ(Counters("CLNHISTORY"), "0/0");    // unselected
  EXPECT_EQ(Counters("CLNRECYCLE"), "7/700");  // the Windows group did not run
}

}  // namespace
}  // namespace kst::clean
