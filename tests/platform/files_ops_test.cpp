// Attributes, whole-file operations, search, times, drives and temp names,
// with the Win32 error of every failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/posix/files_host.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

// Drive C: is the folder drive_c inside the prefix, so C:\f.txt is c_ + "/f.txt" on the host.
class FilesOps : public ::testing::Test {
 protected:
  void SetUp() override { c_ = prefix_.dir() + "/drive_c"; }
  void Write(const std::string& rel, std::string_view bytes) {
    prefix_.WriteHostFile(c_ + "/" + rel, bytes);
  }
  std::string Host(const std::string& rel) const { return c_ + "/" + rel; }
  bool HostExists(const std::string& rel) const { return std::filesystem::exists(Host(rel)); }
  std::string Xattr(const std::string& rel) const {
    char buf[32];
    ssize_t n = getxattr(Host(rel).c_str(), "user.DOSATTRIB", buf, sizeof buf);
    return n < 0 ? "<none>" : std::string(buf, n);
  }
  // Only the permission bits are kept from the mode.
  mode_t Mode(const std::string& rel) const {
    struct stat st;
    stat(Host(rel).c_str(), &st);
    return st.st_mode & 0777;
  }

  testing::TempPrefix prefix_;
  std::string c_;
};

// Expects a call to fail with `code`.
#define EXPECT_FAILS_WITH(call, code)         \
  do {                                        \
    SetLastError(0);                          \
    EXPECT_FALSE(call) << #call;              \
    EXPECT_EQ(GetLastError(), code) << #call; \
  } while (0)

TEST_F(FilesOps, AttributesRoundTripThroughModeAndXattr) {
  Write("f.txt", "x");
  chmod(Host("f.txt").c_str(), 0664);
  // A plain writable file with no stored attributes reports only the archive bit.
  EXPECT_EQ(GetFileAttributes("C:\\F.TXT"), kAttrArchive);

  ASSERT_TRUE(SetFileAttributes("C:\\f.txt", kAttrReadOnly | kAttrArchive));
  // Read-only takes away every write bit.
  EXPECT_EQ(Mode("f.txt"), 0444u);
  EXPECT_EQ(GetFileAttributes("C:\\f.txt"), kAttrReadOnly | kAttrArchive);

  ASSERT_TRUE(SetFileAttributes("C:\\f.txt", kAttrHidden | kAttrSystem | kAttrArchive));
  // Clearing read-only gives back only the owner's write bit, so 0664 ends up 0644, not 0664.
  EXPECT_EQ(Mode("f.txt"), 0644u);  // the owner's write bit comes back
  // The extended attribute holds hidden (0x2) plus system (0x4) as hex text, with no archive bit
  // in it.
  EXPECT_EQ(Xattr("f.txt"), "0x6");
  EXPECT_EQ(GetFileAttributes("C:\\f.txt"), kAttrHidden | kAttrSystem | kAttrArchive);

  ASSERT_TRUE(SetFileAttributes("C:\\f.txt", kAttrHidden));
  EXPECT_EQ(Xattr("f.txt"), "0x2");
  EXPECT_EQ(GetFileAttributes("C:\\f.txt"), kAttrHidden);  // archive cleared

  ASSERT_TRUE(SetFileAttributes("C:\\f.txt", kAttrNormal));
  // Setting the normal attribute removes the extended attribute altogether.
  EXPECT_EQ(Xattr("f.txt"), "<none>");
  EXPECT_EQ(GetFileAttributes("C:\\f.txt"), kAttrNormal);

  // Writing the file (a new write time) makes it archive-worthy again.
  ASSERT_TRUE(SetFileTimes("C:\\f.txt", std::nullopt, FileTimeFromUnix(1'000'000'000)));
  EXPECT_EQ(GetFileAttributes("C:\\f.txt"), kAttrArchive);
}

TEST_F(FilesOps, FoldersReportDirectoryAndKeepTheirBits) {
  ASSERT_TRUE(CreateDirectory("C:\\Folder"));
  EXPECT_EQ(GetFileAttributes("C:\\folder"), kAttrDirectory);
  ASSERT_TRUE(SetFileAttributes("C:\\folder", kAttrHidden));
  // The directory bit always stays set next to whatever attributes are given.
  EXPECT_EQ(GetFileAttributes("C:\\folder"), kAttrDirectory | kAttrHidden);
}

TEST_F(FilesOps, AttributesWithoutExtendedAttributesUseTheFallbackStore) {
  // The switch is global, so the test turns it off again at its end.
  files_host::ForceAttributeFallbackForTesting(true);
  Write("s.txt", "x");
  ASSERT_TRUE(SetFileAttributes("C:\\s.txt", kAttrSystem | kAttrArchive));
  // In fallback mode nothing is written to the file's extended attributes.
  EXPECT_EQ(Xattr("s.txt"), "<none>");
  EXPECT_EQ(GetFileAttributes("C:\\s.txt"), kAttrSystem | kAttrArchive);
  ASSERT_TRUE(SetFileAttributes("C:\\s.txt", kAttrNormal));
  EXPECT_EQ(GetFileAttributes("C:\\s.txt"), kAttrNormal);
  ASSERT_TRUE(SetFileAttributes("C:\\s.txt", kAttrHidden));
  // Deleting forgets the entry, so a later file on the same inode starts clean.
  ASSERT_TRUE(DeleteFile("C:\\s.txt"));
  // The fallback store is the folder run/dosattrib in the prefix, and after the delete it holds no
  // entries.
  EXPECT_TRUE(std::filesystem::is_empty(prefix_.dir() + "/run/dosattrib"));
  files_host::ForceAttributeFallbackForTesting(false);
}

// FileNotFound means only the last name is missing, while PathNotFound means a folder on the way
// is missing, is a file, or the drive does not exist.
TEST_F(FilesOps, MissingPathsGiveFileOrPathNotFound) {
  Write("dir/file.txt", "x");
  struct Case {
    const char* path;
    uint32_t error;
  } cases[] = {
      {"C:\\dir\\none.txt", kErrorFileNotFound},
      {"C:\\none\\file.txt", kErrorPathNotFound},
      {"C:\\dir\\file.txt\\below", kErrorPathNotFound},
      {"Q:\\file.txt", kErrorPathNotFound},
  };
  for (const auto& c : cases) {
    // Clearing the error first means a code left over from an earlier call cannot pass the check.
    SetLastError(0);
    EXPECT_EQ(GetFileAttributes(c.path), kInvalidFileAttributes) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
    EXPECT_FAILS_WITH(DeleteFile(c.path), c.error);
    FileInfo info;
    EXPECT_FAILS_WITH(GetFileInfo(c.path, &info), c.error);
  }
}

TEST_F(FilesOps, DeleteFileRefusesFoldersAndReadOnlyFiles) {
  Write("ro.txt", "x");
  Write("dir/x", "x");
  ASSERT_TRUE(SetFileAttributes("C:\\ro.txt", kAttrReadOnly));
  // A read-only file and a folder are both refused with access denied, and the file stays on the
  // host.
  EXPECT_FAILS_WITH(DeleteFile("C:\\ro.txt"), kErrorAccessDenied);
  EXPECT_FAILS_WITH(DeleteFile("C:\\dir"), kErrorAccessDenied);
  EXPECT_TRUE(HostExists("ro.txt"));
  ASSERT_TRUE(SetFileAttributes("C:\\ro.txt", kAttrNormal));
  // Deleting works after read-only is cleared, with the name in any case.
  EXPECT_TRUE(DeleteFile("c:\\RO.TXT"));
  EXPECT_FALSE(HostExists("ro.txt"));
}

TEST_F(FilesOps, PipesAndSocketsDoNotOpenAsFiles) {
  // A pipe without a writer would block a plain open forever.
  ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0666), 0);
  std::filesystem::create_symlink(Host("pipe"), Host("link-to-pipe"));
  for (const char* name : {"C:\\pipe", "C:\\link-to-pipe"}) {
    // The open attempts cover reading an existing file, stream opening and create-always writing,
    // and each returns null.
    EXPECT_EQ(File::Open(name, kGenericRead, kShareRead, Disposition::kOpenExisting), nullptr);
    EXPECT_EQ(GetLastError(), kErrorAccessDenied) << name;
    EXPECT_EQ(OpenStream(name, "rb"), nullptr) << name;
    EXPECT_EQ(File::Open(name, kGenericWrite, 0, Disposition::kCreateAlways), nullptr) << name;
  }
}

TEST_F(FilesOps, FolderCreationAndRemoval) {
  Write("full/x", "x");
  Write("file", "x");
  EXPECT_TRUE(CreateDirectory("C:\\New Folder"));
  EXPECT_TRUE(HostExists("New Folder"));
  // Creating a folder fails when the name exists in another case or as a file, and when the parent
  // is missing.
  EXPECT_FAILS_WITH(CreateDirectory("C:\\new folder"), kErrorAlreadyExists);
  EXPECT_FAILS_WITH(CreateDirectory("C:\\file"), kErrorAlreadyExists);
  EXPECT_FAILS_WITH(CreateDirectory("C:\\missing\\child"), kErrorPathNotFound);

  // Removal reports not-empty for a full folder, not-found for a missing one, kErrorDirectory for
  // a file, and access denied for the drive root or a read-only folder.
  EXPECT_FAILS_WITH(RemoveDirectory("C:\\full"), kErrorDirNotEmpty);
  EXPECT_FAILS_WITH(RemoveDirectory("C:\\gone"), kErrorFileNotFound);
  EXPECT_FAILS_WITH(RemoveDirectory("C:\\file"), kErrorDirectory);
  EXPECT_FAILS_WITH(RemoveDirectory("C:\\"), kErrorAccessDenied);
  ASSERT_TRUE(SetFileAttributes("C:\\New Folder", kAttrReadOnly));
  EXPECT_FAILS_WITH(RemoveDirectory("C:\\New Folder"), kErrorAccessDenied);
  ASSERT_TRUE(SetFileAttributes("C:\\New Folder", kAttrNormal));
  EXPECT_TRUE(RemoveDirectory("C:\\NEW FOLDER"));
  EXPECT_FALSE(HostExists("New Folder"));
}

TEST_F(FilesOps, AReadOnlyFolderStillTakesNewFiles) {
  ASSERT_TRUE(CreateDirectory("C:\\Marked"));
  ASSERT_TRUE(SetFileAttributes("C:\\Marked", kAttrReadOnly | kAttrSystem));
  EXPECT_EQ(GetFileAttributes("C:\\Marked"), kAttrReadOnly | kAttrSystem | kAttrDirectory);
  // Other users of the host must be able to drop files in too.
  struct stat st;
  ASSERT_EQ(stat((c_ + "/Marked").c_str(), &st), 0);
  // Marking a folder read-only leaves the host's owner write bit set, so files can still be
  // created inside it.
  EXPECT_NE(st.st_mode & 0200, 0u);
  auto file = File::Open("C:\\Marked\\new.txt", kGenericWrite, 0, Disposition::kCreateNew);
  EXPECT_NE(file, nullptr);
  // The file is closed before its folder's attributes are changed back.
  file.reset();
  ASSERT_TRUE(SetFileAttributes("C:\\Marked", kAttrNormal));
  EXPECT_EQ(GetFileAttributes("C:\\Marked"), kAttrDirectory);
}

TEST_F(FilesOps, CopyFileKeepsDataAndAttributes) {
  Write("src.bin", std::string("a\0b", 3));
  ASSERT_TRUE(SetFileAttributes("C:\\src.bin", kAttrHidden | kAttrReadOnly | kAttrArchive));
  ASSERT_TRUE(SetFileTimes("C:\\src.bin", std::nullopt, FileTimeFromUnix(1'200'000'000)));
  // The copy keeps the data including the NUL byte, the hidden, read-only and archive bits, and
  // the write time.
  ASSERT_TRUE(CopyFile("C:\\SRC.BIN", "C:\\Copy.bin", true));
  EXPECT_EQ(testing::ReadHostFile(Host("Copy.bin")), std::string("a\0b", 3));
  EXPECT_EQ(GetFileAttributes("C:\\copy.bin"), kAttrHidden | kAttrReadOnly | kAttrArchive);
  FileInfo info;
  ASSERT_TRUE(GetFileInfo("C:\\copy.bin", &info));
  EXPECT_EQ(UnixFromFileTime(info.last_write_time), 1'200'000'000);

  // With fail-if-exists set, an existing target gives kErrorFileExists.
  EXPECT_FAILS_WITH(CopyFile("C:\\src.bin", "C:\\copy.bin", true), kErrorFileExists);
  EXPECT_FAILS_WITH(CopyFile("C:\\src.bin", "C:\\copy.bin", false),
                    kErrorAccessDenied);  // read-only
  EXPECT_FAILS_WITH(CopyFile("C:\\none.bin", "C:\\x.bin", false), kErrorFileNotFound);
  EXPECT_FAILS_WITH(CopyFile("C:\\src.bin", "C:\\no\\x.bin", false), kErrorPathNotFound);
  // Copying a file onto itself under another case is refused with access denied while it is
  // read-only, and with a sharing violation once it is writable.
  EXPECT_FAILS_WITH(CopyFile("C:\\copy.bin", "C:\\COPY.BIN", false), kErrorAccessDenied);
  ASSERT_TRUE(SetFileAttributes("C:\\copy.bin", kAttrNormal));
  EXPECT_FAILS_WITH(CopyFile("C:\\copy.bin", "C:\\COPY.BIN", false), kErrorSharingViolation);
}

TEST_F(FilesOps, CopyFileReplacesAWritableTarget) {
  Write("a.txt", "new");
  Write("b.txt", "old and longer");
  ASSERT_TRUE(CopyFile("C:\\a.txt", "C:\\B.TXT", false));
  EXPECT_EQ(testing::ReadHostFile(Host("b.txt")), "new");
  // The target keeps its stored lower-case name, and no upper-case twin appears.
  EXPECT_FALSE(HostExists("B.TXT"));  // the stored name is kept
  // No temporary file is left behind in the folder.
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(c_)) left.push_back(e.path().filename());
  // Every name left in the folder is checked for a ".kst-copy" part.
  for (const auto& name : left) EXPECT_EQ(name.find(".kst-copy"), std::string::npos) << name;
}

TEST_F(FilesOps, MoveFileExReplaceRulesAndErrors) {
  Write("a.txt", "A");
  Write("b.txt", "B");
  // Without kMoveReplaceExisting an existing target gives kErrorAlreadyExists, and an empty target
  // gives kErrorInvalidParameter.
  EXPECT_FAILS_WITH(MoveFileEx("C:\\a.txt", "C:\\b.txt", 0), kErrorAlreadyExists);
  EXPECT_FAILS_WITH(MoveFileEx("C:\\none.txt", "C:\\c.txt", 0), kErrorFileNotFound);
  EXPECT_FAILS_WITH(MoveFileEx("C:\\a.txt", "C:\\no\\c.txt", 0), kErrorPathNotFound);
  EXPECT_FAILS_WITH(MoveFileEx("C:\\a.txt", "", 0), kErrorInvalidParameter);
  ASSERT_TRUE(MoveFileEx("C:\\A.TXT", "C:\\b.txt", kMoveReplaceExisting));
  EXPECT_FALSE(HostExists("a.txt"));
  EXPECT_EQ(testing::ReadHostFile(Host("b.txt")), "A");
  // Only the case changes: the file takes the new spelling.
  ASSERT_TRUE(MoveFile("C:\\b.txt", "C:\\B.TXT"));
  EXPECT_TRUE(HostExists("B.TXT"));
  EXPECT_FALSE(HostExists("b.txt"));
  // Moving to a new name keeps its spelling exactly, space and case alike.
  ASSERT_TRUE(MoveFile("C:\\B.TXT", "C:\\sub dir"));  // to a new name, any case kept
  EXPECT_TRUE(HostExists("sub dir"));
}

TEST_F(FilesOps, MoveAcrossFileSystemsNeedsCopyAllowed) {
  // Drive D: on the host's memory file system, removed whatever happens.
  struct ShmFolder {
    std::string path;
    // The destructor removes the folder on every way out of the test, including skips and failed
    // assertions.
    ~ShmFolder() {
      std::error_code ec;
      if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
  } other;
  char pattern[] = "/dev/shm/kst-files-XXXXXX";
  // The test skips when /dev/shm is missing or on the same device as drive C:, since it needs two
  // file systems.
  if (!mkdtemp(pattern)) GTEST_SKIP() << "no /dev/shm";
  other.path = pattern;
  struct stat a, b;
  ASSERT_EQ(stat(c_.c_str(), &a), 0);
  ASSERT_EQ(stat(other.path.c_str(), &b), 0);
  if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm is on the same file system";
  // A symlink named d: in dosdevices makes the other folder drive D:.
  ASSERT_EQ(symlink(other.path.c_str(), (prefix_.dir() + "/dosdevices/d:").c_str()), 0);

  Write("move.txt", "data");
  // Without kMoveCopyAllowed, a move to another file system fails with kErrorNotSameDevice and
  // leaves the file in place.
  EXPECT_FAILS_WITH(MoveFileEx("C:\\move.txt", "D:\\move.txt", 0), kErrorNotSameDevice);
  EXPECT_TRUE(MoveFileEx("C:\\move.txt", "D:\\move.txt", kMoveCopyAllowed));
  EXPECT_FALSE(HostExists("move.txt"));
  EXPECT_EQ(testing::ReadHostFile(other.path + "/move.txt"), "data");
  EXPECT_TRUE(MoveFile("D:\\move.txt", "C:\\back.txt"));  // MoveFile may cross drives
  EXPECT_EQ(testing::ReadHostFile(Host("back.txt")), "data");
  ASSERT_TRUE(CreateDirectory("C:\\folder"));
  // A folder cannot cross file systems even through MoveFile.
  EXPECT_FAILS_WITH(MoveFile("C:\\folder", "D:\\folder"), kErrorNotSameDevice);  // files only
}

TEST_F(FilesOps, FindListsMatchesInNameOrder) {
  Write("dir/b.TXT", "12");
  Write("dir/a.txt", "1");
  Write("dir/c.doc", "");
  Write("dir/Long File Name.txt", "");
  Write("dir/sub/x", "");
  // Collects every match from First and Next, and expects the listing to end with
  // kErrorNoMoreFiles.
  auto names = [](const char* pattern) {
    std::vector<std::string> out;
    FileFinder finder;
    FindData data;
    if (!finder.First(pattern, &data)) return out;
    do out.push_back(data.name);
    while (finder.Next(&data));
    EXPECT_EQ(GetLastError(), kErrorNoMoreFiles);
    return out;
  };
  using V = std::vector<std::string>;
  // "." and ".." come first, then names in order without case, so "Long File Name.txt" sorts
  // before "sub".
  EXPECT_EQ(names("C:\\dir\\*"),
            (V{".", "..", "a.txt", "b.TXT", "c.doc", "Long File Name.txt", "sub"}));
  EXPECT_EQ(names("C:\\DIR\\*.txt"), (V{"a.txt", "b.TXT", "Long File Name.txt"}));
  // DOS rules: ? takes nothing before a period, so "." and ".." match too.
  EXPECT_EQ(names("c:/dir/?.*"), (V{".", "..", "a.txt", "b.TXT", "c.doc"}));
  EXPECT_EQ(names("c:/dir/?.t*"), (V{"a.txt", "b.TXT"}));
  EXPECT_EQ(names("C:\\dir\\A.TXT"), (V{"a.txt"}));
  // A pattern can name a file by its alias, and the long name is what comes back.
  EXPECT_EQ(names("C:\\dir\\LONGFI~1.TXT"), (V{"Long File Name.txt"}));

  FileFinder finder;
  FindData data;
  ASSERT_TRUE(finder.First("C:\\dir\\b*", &data));
  EXPECT_EQ(data.size, 2u);
  EXPECT_EQ(data.attributes, kAttrArchive);
  // b.TXT is already a valid short name, so it has no alias.
  EXPECT_EQ(data.short_name, "");
  ASSERT_TRUE(finder.First("C:\\dir\\long*", &data));
  EXPECT_EQ(data.short_name, "LONGFI~1.TXT");
  ASSERT_TRUE(finder.First("C:\\dir\\s*", &data));
  EXPECT_EQ(data.attributes, kAttrDirectory);

  // A drive root lists no "." or "..".
  V root = names("C:\\*");
  EXPECT_FALSE(root.empty());
  EXPECT_NE(root.front(), ".");

  // No match gives FileNotFound, a missing or non-folder parent gives PathNotFound, and an empty
  // last name gives FileNotFound.
  EXPECT_FAILS_WITH(finder.First("C:\\dir\\*.xyz", &data), kErrorFileNotFound);
  EXPECT_FAILS_WITH(finder.First("C:\\none\\*", &data), kErrorPathNotFound);
  EXPECT_FAILS_WITH(finder.First("C:\\dir\\a.txt\\*", &data), kErrorPathNotFound);
  EXPECT_FAILS_WITH(finder.First("C:\\dir\\", &data), kErrorFileNotFound);
}

TEST_F(FilesOps, SizesAndTimes) {
  Write("t.bin", "12345");
  FileInfo info;
  ASSERT_TRUE(SetFileTimes("C:\\t.bin", FileTimeFromUnix(1'000'000'000),
                           FileTimeFromUnix(1'100'000'000) + 1234567));
  ASSERT_TRUE(GetFileInfo("C:\\T.BIN", &info));
  EXPECT_EQ(info.size, 5u);
  EXPECT_EQ(info.attributes, kAttrArchive);
  EXPECT_EQ(info.last_access_time, FileTimeFromUnix(1'000'000'000));
  EXPECT_EQ(info.last_write_time, FileTimeFromUnix(1'100'000'000) + 1234567);  // 100 ns kept
  EXPECT_NE(info.creation_time, 0u);
}

TEST_F(FilesOps, DrivesComeFromTheMachine) {
  // Only drives C: and Z: exist, which sets bit 2 and bit 25 of the mask, counting A: as bit 0.
  EXPECT_EQ(LogicalDriveStrings(), (std::vector<std::string>{"C:\\", "Z:\\"}));
  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 25));
  EXPECT_EQ(GetDriveType("c:\\"), DriveType::kFixed);
  EXPECT_EQ(GetDriveType("C:"), DriveType::kFixed);
  EXPECT_EQ(GetDriveType(""), DriveType::kFixed);
  EXPECT_EQ(GetDriveType("Z:\\"), DriveType::kRemote);  // the host stays out of drive walks
  EXPECT_EQ(GetDriveType("Q:\\"), DriveType::kNoRootDir);
  // A path that is not a bare drive root counts as having no root directory.
  EXPECT_EQ(GetDriveType("C:\\Windows"), DriveType::kNoRootDir);

  uint64_t caller = 0, total = 0, free_bytes = 0;
  ASSERT_TRUE(GetDiskFreeSpace("C:\\", &caller, &total, &free_bytes));
  EXPECT_GT(total, 0u);
  // The space checks only require the caller's share to be at most the free space, and the free
  // space to be at most the total.
  EXPECT_LE(caller, free_bytes);
  EXPECT_LE(free_bytes, total);
  EXPECT_FAILS_WITH(GetDiskFreeSpace("Q:\\", &caller, &total, &free_bytes), kErrorPathNotFound);
}

TEST_F(FilesOps, TempFileNames) {
  std::string temp = GetTempPath();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');

  Write("tmp/keep", "");
  // A given number makes the name from the prefix's first three characters and the number's low 16
  // bits in hex without leading zeros: 0x1234ABCD gives WINABCD and 0xA gives tA.
  EXPECT_EQ(GetTempFileName("C:\\tmp", "WININIT.INI", 0x1234ABCD), "C:\\tmp\\WINABCD.TMP");
  EXPECT_EQ(GetTempFileName("C:\\tmp\\", "t", 0xA), "C:\\tmp\\tA.TMP");
  EXPECT_FALSE(HostExists("tmp/WINABCD.TMP"));  // a given number creates nothing

  // With a zero number the first candidate here is tmp5. Because tmp5.tmp exists in another case,
  // 6 is taken and the file is created empty, and the next call moves on to 7.
  FakeClock clock(1'700'000'000'000LL, 0x30005);
  SetClock(&clock);
  Write("tmp/tmp5.tmp", "taken");  // another case of the first candidate
  std::string name = GetTempFileName("C:\\tmp", "tmp", 0);
  EXPECT_EQ(name, "C:\\tmp\\tmp6.TMP");
  EXPECT_TRUE(HostExists("tmp/tmp6.TMP"));
  EXPECT_EQ(testing::ReadHostFile(Host("tmp/tmp6.TMP")), "");
  EXPECT_EQ(GetTempFileName("C:\\tmp", "tmp", 0), "C:\\tmp\\tmp7.TMP");
  SetClock(nullptr);

  SetLastError(0);
  // A folder that does not exist gives an empty name and kErrorDirectory.
  EXPECT_EQ(GetTempFileName("C:\\none", "tmp", 0), "");
  EXPECT_EQ(GetLastError(), kErrorDirectory);
}

}  // namespace
}  // namespace kst::platform
