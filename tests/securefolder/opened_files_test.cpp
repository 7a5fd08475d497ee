// The opened-file list: a file the user opened stays plain while a program
// holds it, and is let go once it is closed, changed or a minute old.
#include "securefolder/opened_files.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/securefolder/secure_folder_fixture.h"
#include "tests/support/running_program.h"

namespace kst::securefolder {
namespace {

class OpenedFilesTest : public testing::SecureFolderTest {
 protected:
  void SetUp() override {
    SecureFolderTest::SetUp();
    platform::SetClock(&clock_);
  }
  void TearDown() override {
    platform::SetClock(nullptr);
    SecureFolderTest::TearDown();
  }
  bool Listed(const std::string& path) const { return list_.Contains(path); }
  platform::FakeClock clock_{platform::RealClock().NowMs()};
  OpenedFiles list_;
};

TEST_F(OpenedFilesTest, AFileHeldByAProgramStaysListedUntilItIsClosed) {
  Put(In("held.doc"), "in the editor");
  testing::HeldOpen editor(prefix_->Host(In("held.doc")));
  ASSERT_TRUE(testing::WaitFor([&] { return IsFileInUse(In("held.doc")); }, 10'000));
  list_.Add(In("held.doc"));
  clock_.AdvanceMs(10 * 60'000);
  list_.Prune(false);
  ASSERT_TRUE(Listed(In("HELD.doc")));
  EXPECT_TRUE(list_.Entries()[0].seen_in_use);
  editor.Release();
  list_.Prune(false);
  EXPECT_FALSE(Listed(In("held.doc")));
}

TEST_F(OpenedFilesTest, AFileNobodyHoldsIsLetGoWhenChangedOrAfterAMinute) {
  Put(In("quiet.txt"), "x");
  Put(In("saved.txt"), "x");
  list_.Add(In("quiet.txt"));
  list_.Add(In("saved.txt"));
  list_.Add(In("quiet.txt"));  // listed once
  ASSERT_EQ(list_.Entries().size(), 2u);
  // Saved by its program a minute later by the file's clock.
  platform::FileInfo info;
  ASSERT_TRUE(platform::GetFileInfo(In("saved.txt"), &info));
  ASSERT_TRUE(platform::SetFileTimes(In("saved.txt"), std::nullopt,
                                     info.last_write_time + 60ull * 10'000'000));
  list_.Prune(false);
  EXPECT_TRUE(Listed(In("quiet.txt")));
  EXPECT_FALSE(Listed(In("saved.txt")));
  clock_.AdvanceMs(60'000);
  list_.Prune(false);
  EXPECT_TRUE(Listed(In("quiet.txt")));  // exactly a minute is not more
  clock_.AdvanceMs(1000);
  list_.Prune(false);
  EXPECT_FALSE(Listed(In("quiet.txt")));
}

TEST_F(OpenedFilesTest, DropAllEmptiesTheList) {
  Put(In("a.txt"), "x");
  list_.Add(In("a.txt"));
  list_.Prune(true);
  EXPECT_TRUE(list_.Entries().empty());
  EXPECT_FALSE(IsFileInUse(In("gone.txt")));
}

}  // namespace
}  // namespace kst::securefolder
