/*
 * Tests that ReplaceWithFile moves a temporary file over a target inside a temporary prefix. On
 * success the target holds the new bytes, and neither the temporary nor a .old copy is left
 * behind. A missing target is simply created, and the target's missing folders are made. A target
 * held open leaves both files as they were. The parameterised cases run once for each family
 * string given to TempPrefix::ForOs.
 */
#include "update/install_file.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/files.h"
#include "tests/support/temp_prefix.h"

namespace kst::update {
namespace {

using kst::testing::ReadHostFile;

// Both families: NT renames over the old file, 9x steps it aside first.
class ReplaceWithFileTest : public ::testing::TestWithParam<const char*> {
 protected:
  // gtest builds a new fixture for each test, so each instantiated case gets its own prefix built
  // from the family string.
  ReplaceWithFileTest() : prefix_(kst::testing::TempPrefix::ForOs(GetParam())) {}
  void Put(const std::string& path, const std::string& bytes) { prefix_.Put(path, bytes); }
  std::string Get(const std::string& path) { return prefix_.Get(path); }
  bool Exists(const std::string& path) { return prefix_.Exists(path); }
  kst::testing::TempPrefix prefix_;
};

TEST_P(ReplaceWithFileTest, TheNewFileTakesTheOldOnesPlace) {
  Put("C:\\d\\new.tmp", "new");
  Put("C:\\d\\kgseed.dat", "old");
  EXPECT_TRUE(ReplaceWithFile("C:\\d\\new.tmp", "C:\\d\\kgseed.dat"));
  EXPECT_EQ(Get("C:\\d\\kgseed.dat"), "new");
  EXPECT_FALSE(Exists("C:\\d\\new.tmp"));
  // No .old file may remain after a success, whichever way the family moves the old file.
  EXPECT_FALSE(Exists("C:\\d\\kgseed.dat.old"));

  Put("C:\\d\\new.tmp", "first");
  // A target that does not exist yet counts as a success too.
  EXPECT_TRUE(ReplaceWithFile("C:\\d\\new.tmp", "C:\\d\\qshn2.dat"));
  EXPECT_EQ(Get("C:\\d\\qshn2.dat"), "first");
}

TEST_P(ReplaceWithFileTest, AnOldFileInUseStaysAndSoDoesTheNewOne) {
  Put("C:\\d\\new.tmp", "new");
  Put("C:\\d\\kgseed.dat", "old");
  auto held = platform::File::Open("C:\\d\\kgseed.dat", platform::kGenericRead,
                                   platform::kShareRead, platform::Disposition::kOpenExisting);
  ASSERT_NE(held, nullptr);
  // The handle shares reading only, so the replace must fail and leave the old and the new file
  // each with its own bytes.
  EXPECT_FALSE(ReplaceWithFile("C:\\d\\new.tmp", "C:\\d\\kgseed.dat"));
  EXPECT_EQ(Get("C:\\d\\kgseed.dat"), "old");
  EXPECT_EQ(Get("C:\\d\\new.tmp"), "new");
}

INSTANTIATE_TEST_SUITE_P(Families, ReplaceWithFileTest, ::testing::Values("xp", "98"));

TEST(ReplaceWithFileFolderTest, MakesTheTargetsFolder) {
  kst::testing::TempPrefix prefix;
  prefix.WriteHostFile(prefix.Host("C:\\new.tmp"), "new");
  EXPECT_TRUE(ReplaceWithFile("C:\\new.tmp", "C:\\Program Files\\K\\kgdownload\\kgseed.dat"));
  EXPECT_EQ(ReadHostFile(prefix.Host("C:\\Program Files\\K\\kgdownload\\kgseed.dat")), "new");
}

}  // namespace
}  // namespace kst::update
