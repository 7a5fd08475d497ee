#include "ui/skin_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/zip.h"
#include "tests/support/temp_prefix.h"

namespace kst::ui {
namespace {

namespace fs = std::filesystem;

class SkinArchiveTest : public ::testing::Test {
 protected:
  void WriteArchive(const std::vector<platform::ZipEntry>& entries) {
    prefix_.WriteHostFile(prefix_.Host("C:\\Kestrel\\bkimage2.dat"),
                          *platform::ZipArchiveBytes(entries, 8));
  }
  std::string Host(const std::string& path) { return prefix_.Host(path); }
  // Every file below the prefix's drive.
  std::vector<std::string> FilesOnDrive() {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(Host("C:\\")))
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), Host("C:\\")).string());
    return files;
  }

  testing::TempPrefix prefix_;
  // archive_ is built before the archive file is written, so the archive is read when Extract is
  // called.
  SkinArchive archive_{"C:\\Kestrel\\bkimage2.dat", "C:\\Kestrel\\ksttmp"};
};

TEST_F(SkinArchiveTest, PictureIsExtractedUnderItsOwnNameInsideTheImageFolder) {
  WriteArchive({{"bkimage/bg_clean.bmp", "BM..."}});
  const std::string path = archive_.Extract("bkimage\\bg_clean.bmp");
  // The entry is stored with / but asked for with \; the bkimage folder is kept below ksttmp.
  EXPECT_EQ(path, "C:\\Kestrel\\ksttmp\\bkimage\\bg_clean.bmp");
  EXPECT_EQ(testing::ReadHostFile(Host(path)), "BM...");
  EXPECT_EQ(archive_.Extract("bkimage\\missing.bmp"), "");
}

TEST_F(SkinArchiveTest, NothingLeavesTheImageFolder) {
  WriteArchive({{"bkimage/../../evil.bmp", "x"}, {"/abs.bmp", "x"}, {"../up.bmp", "x"},
                {"bkimage/ok.bmp", "x"}});
  // Refused: parent steps, absolute or drive paths, . and empty components, a trailing dot or
  // separator, and the empty name.
  const char* unsafe[] = {"bkimage\\..\\..\\evil.bmp", "..\\up.bmp", "\\abs.bmp", "/abs.bmp",
                          "C:\\abs.bmp", "bkimage\\.\\ok.bmp", "bkimage\\\\ok.bmp", "bkimage\\ok.bmp.",
                          "bkimage\\", ""};
  for (const char* name : unsafe) EXPECT_EQ(archive_.Extract(name), "") << name;
  EXPECT_NE(archive_.Extract("bkimage\\ok.bmp"), "");
  for (const std::string& file : FilesOnDrive()) {
    if (file == "Kestrel/bkimage2.dat") continue;
    // rfind at position 0 is a starts-with test.
    EXPECT_EQ(file.rfind("Kestrel/ksttmp/", 0), 0u) << file;
  }
}

TEST_F(SkinArchiveTest, MissingOrDamagedArchiveGivesNoPictures) {
  EXPECT_EQ(archive_.Extract("bkimage\\bg_clean.bmp"), "");
  SkinArchive damaged("C:\\Kestrel\\bkimage2.dat", "C:\\Kestrel\\ksttmp");
  prefix_.WriteHostFile(Host("C:\\Kestrel\\bkimage2.dat"), "PK\x03\x04 truncated");
  EXPECT_EQ(damaged.Extract("bkimage\\bg_clean.bmp"), "");
}

TEST(SkinBitmapNameTest, LayoutNamesBecomeEntriesOfTheImageFolder) {
  EXPECT_EQ(SkinBitmapName("bg_status"), "bkimage\\bg_status.bmp");
  for (const char* bad : {"", "a\\b", "a/b", "c:x", "a*"}) EXPECT_EQ(SkinBitmapName(bad), "") << bad;
}

}  // namespace
}  // namespace kst::ui
