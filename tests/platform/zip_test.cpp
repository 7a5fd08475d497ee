/*
 * These tests write zip archives and read them back through ZipReader. Archives are built in
 * memory by ZipArchiveBytes, or on disk by WriteZipArchive, WriteZipFolder and WriteZipTrees. Each
 * is then opened with FromBytes, Open or OpenPart, and the tests check entry names, contents,
 * lookups, size limits, checksums, streaming and entry details. The on-disk tests run under a
 * TempPrefix, so each `C:\` path resolves to a host path through Host. Failed calls are checked
 * through GetLastError right after they return.
 */
#include "platform/zip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

// The first entry is 5005 bytes, mostly one repeated letter, so deflate has something to shrink.
// The last entry is empty. Names() is expected back in this same order.
const std::vector<ZipEntry> kEntries = {
    {"bkimage/bg_clean.bmp", std::string(5000, 'a') + "clean"},
    {"bkimage/time.gif", "GIF89a frames"},
    {"readme.txt", ""},
};

TEST(ZipTest, EntriesComeBackAtEveryLevel) {
  // Level 0 stores entries unchanged. The other levels, including -1, must all give back identical
  // names and bytes.
  for (int level : {0, 1, 8, 9, -1}) {
    SCOPED_TRACE(level);
    const auto bytes = ZipArchiveBytes(kEntries, level);
    ASSERT_TRUE(bytes);
    auto reader = ZipReader::FromBytes(*bytes);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Names(),
              (std::vector<std::string>{"bkimage/bg_clean.bmp", "bkimage/time.gif", "readme.txt"}));
    // The 1 << 20 limit (1,048,576 bytes) is larger than every entry, so only content can make
    // these reads differ.
    for (const ZipEntry& entry : kEntries) EXPECT_EQ(reader->Read(entry.name, 1 << 20), entry.data);
  }
  // Deflate earns its keep on pictures.
  EXPECT_LT(ZipArchiveBytes(kEntries, 8)->size(), ZipArchiveBytes(kEntries, 0)->size() / 2);
}

TEST(ZipTest, EntriesAnswerToWindowsNamesWithoutCase) {
  auto reader = ZipReader::FromBytes(*ZipArchiveBytes(kEntries, 8));
  // Has() treats `\` and `/` as the same and ignores case. It still needs the whole path: a
  // missing extension, the bare file name and an empty name all miss.
  const struct {
    const char* name;
    bool found;
  } cases[] = {
      {"bkimage/bg_clean.bmp", true},  {"bkimage\\bg_clean.bmp", true},
      {"BKIMAGE\\BG_CLEAN.BMP", true}, {"bkimage\\bg_clean", false},
      {"bg_clean.bmp", false},         {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(reader->Has(c.name), c.found) << c.name;
}

TEST(ZipTest, DamagedOrOversizedEntriesAreNotRead) {
  std::string bytes = *ZipArchiveBytes(kEntries, 0);
  auto whole = ZipReader::FromBytes(bytes);
  // The read limit of 100 is below the 5005-byte entry, so that read fails, while the 13-byte
  // entry fits.
  EXPECT_FALSE(whole->Read("bkimage/bg_clean.bmp", 100)) << "larger than allowed";
  EXPECT_TRUE(whole->Read("bkimage/time.gif", 100));
  // A changed byte of a stored entry fails its checksum.
  const size_t at = bytes.find("aaaaclean");
  ASSERT_NE(at, std::string::npos);
  // The archive still opens after the change, since only entry data was altered. Only the changed
  // entry fails to read; its neighbour still reads.
  bytes[at] = 'X';
  auto damaged = ZipReader::FromBytes(bytes);
  ASSERT_TRUE(damaged);
  EXPECT_FALSE(damaged->Read("bkimage/bg_clean.bmp", 1 << 20));
  EXPECT_TRUE(damaged->Read("bkimage/time.gif", 1 << 20));
}

TEST(ZipTest, WhatIsNotAnArchiveIsRefused) {
  const std::string bytes = *ZipArchiveBytes(kEntries, 8);
  // Arbitrary text, the first half of a real archive and an empty string are all refused. An
  // archive that has no entries still opens, with no names.
  EXPECT_FALSE(ZipReader::FromBytes("not an archive at all"));
  EXPECT_FALSE(ZipReader::FromBytes(bytes.substr(0, bytes.size() / 2)));
  EXPECT_FALSE(ZipReader::FromBytes(""));
  auto empty = ZipReader::FromBytes(*ZipArchiveBytes({}, 8));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->Names().empty());
}

// Each test gets its own prefix_, so `C:\` paths here resolve to a fresh folder under it.
class ZipFileTest : public ::testing::Test {
 protected:
  testing::TempPrefix prefix_;
};

TEST_F(ZipFileTest, ArchivesOnDiskAndTheirErrors) {
  ASSERT_TRUE(WriteZipArchive("C:\\skin.dat", kEntries, 8));
  auto reader = ZipReader::Open("C:\\skin.dat");
  ASSERT_TRUE(reader);
  // The entry is named with backslashes and still matches the stored `bkimage/time.gif`.
  ASSERT_TRUE(ExtractZipEntry(*reader, "bkimage\\time.gif", "C:\\time.gif", 1 << 20));
  EXPECT_EQ(testing::ReadHostFile(prefix_.Host("C:\\time.gif")), "GIF89a frames");
  // Extracting an entry that does not exist fails and leaves no output file behind.
  EXPECT_FALSE(ExtractZipEntry(*reader, "bkimage\\missing.gif", "C:\\missing.gif", 1 << 20));
  EXPECT_FALSE(std::filesystem::exists(prefix_.Host("C:\\missing.gif")));

  EXPECT_FALSE(ZipReader::Open("C:\\nothing.dat"));
  // A missing file reports kErrorFileNotFound. A file that begins with the zip local-header
  // signature but holds nothing usable reports kErrorInvalidData.
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  prefix_.WriteHostFile(prefix_.Host("C:\\garbage.dat"), "PK\x03\x04 but nothing else");
  EXPECT_FALSE(ZipReader::Open("C:\\garbage.dat"));
  EXPECT_EQ(GetLastError(), kErrorInvalidData);
}

// With default options, the empty folder and the symbolic link get no entries. Files are named
// relative to the root folder, with `/` separators.
TEST_F(ZipFileTest, FolderTreeIsStoredWithNamesBelowIt) {
  prefix_.WriteHostFile(prefix_.Host("C:\\pack\\a.txt"), "A");
  prefix_.WriteHostFile(prefix_.Host("C:\\pack\\sub\\deeper\\b.txt"), "B");
  std::filesystem::create_directories(prefix_.Host("C:\\pack\\empty"));
  std::filesystem::create_symlink(prefix_.Host("C:\\pack\\a.txt"),
                                  prefix_.Host("C:\\pack\\link.txt"));
  ASSERT_TRUE(WriteZipFolder("C:\\pack", "C:\\pack.zip", 8));
  auto reader = ZipReader::Open("C:\\pack.zip");
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->Names(), (std::vector<std::string>{"a.txt", "sub/deeper/b.txt"}));
  EXPECT_EQ(reader->Read("sub\\deeper\\b.txt", 10), "B");
  // Packing a root folder that does not exist fails.
  EXPECT_FALSE(WriteZipFolder("C:\\no such folder", "C:\\x.zip", 8));
}

TEST(ZipTest, EntriesAreStreamedInPiecesAndDescribed) {
  // 3 << 20 is 3,145,728 bytes, each derived from its index so the content is not one repeated
  // value.
  std::string big(3 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 11);
  // The trailing `/` in `dir/` makes that entry a folder.
  auto reader = ZipReader::FromBytes(*ZipArchiveBytes({{"big.bin", big}, {"dir/", ""}}, 8));
  ASSERT_TRUE(reader);
  // For each entry, Entries() gives the name, the unpacked size and whether it is a folder, in
  // archive order.
  const std::vector<ZipEntryInfo> entries = reader->Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "big.bin");
  EXPECT_EQ(entries[0].size, big.size());
  EXPECT_FALSE(entries[0].folder);
  EXPECT_TRUE(entries[1].folder);
  std::string joined;
  int pieces = 0;
  // ReadTo hands the entry over in several callback calls. `++pieces > 0` is always true, so every
  // piece asks for more.
  EXPECT_TRUE(reader->ReadTo(0, [&](const char* data, size_t size) {
    joined.append(data, size);
    return ++pieces > 0;
  }));
  EXPECT_GT(pieces, 1) << "never held whole";
  EXPECT_EQ(joined, big);
  // ReadTo fails when the callback returns false, and it fails for a folder entry whatever the
  // callback returns.
  EXPECT_FALSE(reader->ReadTo(0, [](const char*, size_t) { return false; }));
  EXPECT_FALSE(reader->ReadTo(1, [](const char*, size_t) { return true; })) << "a folder";
}

TEST(ZipTest, AUnixLinkEntryIsMarked) {
  std::string bytes = *ZipArchiveBytes({{"link", "target.txt"}, {"plain.txt", "x"}}, 0);
  // The first central record: made by Unix (3), attributes of a link.
  const size_t central = bytes.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  // Byte 5 of the central record is the high byte of "version made by", which names the host
  // system (Unix here).
  bytes[central + 5] = 3;
  // The Unix mode sits in the upper 16 bits of the external attributes. Offset 38 of the central
  // record holds those attributes, written little-endian.
  const uint32_t link_mode = 0120777u << 16;
  for (int i = 0; i < 4; ++i) bytes[central + 38 + i] = static_cast<char>(link_mode >> (8 * i));
  auto reader = ZipReader::FromBytes(bytes);
  ASSERT_TRUE(reader);
  const auto entries = reader->Entries();
  EXPECT_TRUE(entries[0].link);
  EXPECT_FALSE(entries[1].link);
}

// OpenPart reads archive.size() bytes starting at offset 4, just past "HEAD". It uses original_end
// in place of the last 200 bytes of that span, which on disk were scrambled by XOR with 0x5A.
TEST_F(ZipFileTest, AnArchiveInsideALargerFileIsReadWithItsEndReplaced) {
  const std::string archive = *ZipArchiveBytes(kEntries, 8);
  const size_t last = 200;  // the central directory and a little more
  std::string changed = archive;
  for (size_t i = changed.size() - last; i < changed.size(); ++i) changed[i] ^= 0x5A;
  prefix_.WriteHostFile(prefix_.Host("C:\\outer.bin"), "HEAD" + changed + "TAIL");
  const std::string original_end = archive.substr(archive.size() - last);

  auto reader = ZipReader::OpenPart("C:\\outer.bin", 4, archive.size(), original_end);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->Names(),
            (std::vector<std::string>{"bkimage/bg_clean.bmp", "bkimage/time.gif", "readme.txt"}));
  EXPECT_EQ(reader->Read("bkimage/bg_clean.bmp", 1 << 20), kEntries[0].data);

  // Read as it lies, the changed end hides the directory.
  EXPECT_FALSE(ZipReader::OpenPart("C:\\outer.bin", 4, archive.size(),
                                   changed.substr(changed.size() - last)));
  // The file holds 4 + size + 4 bytes, so a part ending at 4 + size + 100 runs past its end and is
  // refused.
  EXPECT_FALSE(ZipReader::OpenPart("C:\\outer.bin", 4, archive.size() + 100, original_end));
  // A missing file sets kErrorFileNotFound, even with an empty replacement end.
  EXPECT_FALSE(ZipReader::OpenPart("C:\\missing.bin", 0, 10, ""));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

// With keep_folders set, each folder gets its own entry ending in `/`, including the empty one.
// Names with spaces, an en dash and umlauts are stored byte for byte.
TEST_F(ZipFileTest, FoldersAreKeptWhenAskedAndNamesStayAsTheyAre) {
  prefix_.WriteHostFile(prefix_.Host("C:\\pack\\Grüße – Ordner\\Über uns.txt"), "U");
  prefix_.WriteHostFile(prefix_.Host("C:\\pack\\a file.txt"), "A");
  std::filesystem::create_directories(prefix_.Host("C:\\pack\\empty one"));
  ZipFolderOptions options;
  options.keep_folders = true;
  ASSERT_TRUE(WriteZipFolder("C:\\pack", "C:\\pack.zip", 8, options));
  auto reader = ZipReader::Open("C:\\pack.zip");
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->Names(),
            (std::vector<std::string>{"Grüße – Ordner/", "Grüße – Ordner/Über uns.txt",
                                      "a file.txt", "empty one/"}));
}

// The cancel callback answers true at once, so the write fails and no partial archive is left.
TEST_F(ZipFileTest, ACancelledArchiveIsNotWritten) {
  prefix_.WriteHostFile(prefix_.Host("C:\\pack\\a.txt"), std::string(1 << 20, 'a'));
  ZipFolderOptions options;
  options.cancelled = [] { return true; };
  EXPECT_FALSE(WriteZipFolder("C:\\pack", "C:\\pack.zip", 8, options));
  EXPECT_FALSE(std::filesystem::exists(prefix_.Host("C:\\pack.zip")));
}

// Each root pairs a source path with the name it takes inside the archive. A folder root also
// brings its children. A nested name such as `tax/2024.xls` gets a `tax/` folder entry because
// keep_folders is set.
TEST_F(ZipFileTest, SeveralRootsTakeTheirNamesAndNeverShareOne) {
  prefix_.WriteHostFile(prefix_.Host("C:\\a\\Photos\\beach.jpg"), "sand");
  prefix_.WriteHostFile(prefix_.Host("C:\\b\\report.doc"), "numbers");
  prefix_.WriteHostFile(prefix_.Host("C:\\c\\report.doc"), "other numbers");
  prefix_.WriteHostFile(prefix_.Host("C:\\s\\tax\\2024.xls"), "taxes");
  ZipFolderOptions options;
  options.keep_folders = true;
  std::vector<std::string> told;
  options.compressing = [&](const std::string& name) { told.push_back(name); };
  ASSERT_TRUE(WriteZipTrees({{"C:\\a\\Photos", "Photos"},
                             {"C:\\b\\report.doc", "report.doc"},
                             {"C:\\s\\tax\\2024.xls", "tax/2024.xls"}},
                            "C:\\pack.zip", 8, options));
  auto reader = ZipReader::Open("C:\\pack.zip");
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->Names(), (std::vector<std::string>{"Photos/", "Photos/beach.jpg", "report.doc",
                                                       "tax/", "tax/2024.xls"}));
  EXPECT_EQ(reader->Read("tax/2024.xls", 10), "taxes");
  // The compressing callback is told only about files, once each, in archive order; folder entries
  // are never reported.
  EXPECT_EQ(told, (std::vector<std::string>{"Photos/beach.jpg", "report.doc", "tax/2024.xls"}));

  // Two roots that claim the same archive name give kErrorFileExists. A missing source gives
  // kErrorPathNotFound. Neither failure leaves an archive file behind.
  EXPECT_FALSE(
      WriteZipTrees({{"C:\\b\\report.doc", "report.doc"}, {"C:\\c\\report.doc", "report.doc"}},
                    "C:\\same.zip", 8, options));
  EXPECT_EQ(GetLastError(), kErrorFileExists);
  EXPECT_FALSE(WriteZipTrees({{"C:\\b\\gone.doc", "gone.doc"}}, "C:\\gone.zip", 8, options));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
  EXPECT_FALSE(prefix_.Exists("C:\\same.zip"));
  EXPECT_FALSE(prefix_.Exists("C:\\gone.zip"));
}

}  // namespace
}  // namespace kst::platform
