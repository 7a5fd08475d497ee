/*
 * Checks the cleaner's single-path file operations inside a fixture prefix: shredding, deleting,
 * moving, copying, and sweeping abandoned temporaries. Each test writes files with the fixture's
 * Write, acts on them, then checks existence, content, the log and the dialogs view_ recorded.
 * Witness gives a path whose content can still be read after the file is gone, and that is how the
 * tests prove a file was overwritten before removal. Answers for CopyPath's question must be
 * queued on view_ before the call.
 */
#include "clean/file_primitives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "clean/shred_file.h"
#include "platform/files.h"
#include "platform/win_error.h"
#include "tests/clean/clean_fixture.h"

namespace kst::clean {
namespace {

using FilePrimitivesTest = testing::CleanFixture;

TEST_F(FilePrimitivesTest, ShredOverwritesWholeBlocksOfSpacesThenDeletes) {
  struct Case {
    size_t size;
    size_t spaces;  // bytes the file holds just before it disappears
  };
  // Sizes round up to whole 1024-byte blocks of spaces: 1025 bytes take two blocks (2048), and
  // 3000 bytes take three (3072). An empty file gets no overwrite at all.
  const Case cases[] = {{0, 0}, {1, 1024}, {1024, 1024}, {1025, 2048}, {3000, 3072}};
  for (const Case& c : cases) {
    const std::string path = "C:\\data\\f" + std::to_string(c.size) + ".bin";
    Write(path, std::string(c.size, 'x'));
    const std::string witness = Witness(path);
    // A nonzero last error set beforehand shows that a successful shred resets the error to 0,
    // rather than just leaving it alone.
    platform::SetLastError(12345);
    ShredFile(path);
    EXPECT_EQ(platform::GetLastError(), 0u) << c.size;
    EXPECT_FALSE(Exists(path)) << c.size;
    EXPECT_EQ(testing::ReadHostFile(witness), std::string(c.spaces, ' ')) << c.size;
  }
}

TEST_F(FilePrimitivesTest, ShredOfMissingFileLeavesNotFound) {
  MakeFolder("C:\\data");
  ShredFile("C:\\data\\none.bin");
  // ShredFile has no return value, so the not-found code left in the last error is the only trace
  // of a missing path.
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
}

TEST_F(FilePrimitivesTest, DeletePathDeletesReadOnlyFileWithoutOverwritingIt) {
  const std::string path = "C:\\data\\locked.txt";
  Write(path, "keep");
  ASSERT_TRUE(platform::SetFileAttributes(path, platform::kAttrReadOnly));
  const std::string witness = Witness(path);
  EXPECT_TRUE(DeletePath(path));
  EXPECT_FALSE(Exists(path));
  // The witness still holds the original text, so the read-only file was removed without the blank
  // overwrite that ShredFile gives.
  EXPECT_EQ(testing::ReadHostFile(witness), "keep");
}

TEST_F(FilePrimitivesTest, DeletePathRemovesOnlyEmptyFolders) {
  MakeFolder("C:\\empty");
  MakeFolder("C:\\full");
  Write("C:\\full\\a.txt", "a");
  EXPECT_TRUE(DeletePath("C:\\empty"));
  EXPECT_FALSE(Exists("C:\\empty"));
  EXPECT_FALSE(DeletePath("C:\\full"));
  EXPECT_EQ(Read("C:\\full\\a.txt"), "a");
  // A path that does not exist counts as deleted, so true means nothing is there now.
  EXPECT_TRUE(DeletePath("C:\\gone.txt"));  // nothing there: nothing left
}

TEST_F(FilePrimitivesTest, MovePathCreatesFoldersAndReplacesReadOnlyTargets) {
  Write("C:\\a\\one.txt", "one");
  EXPECT_TRUE(MovePath("C:\\a\\one.txt", "C:\\b\\c\\one.txt"));
  EXPECT_EQ(Read("C:\\b\\c\\one.txt"), "one");
  EXPECT_FALSE(Exists("C:\\a\\one.txt"));

  Write("C:\\a\\two.txt", "new");
  Write("C:\\b\\two.txt", "old");
  platform::SetFileAttributes("C:\\b\\two.txt", platform::kAttrReadOnly);
  // The target's read-only attribute does not stop the replacement.
  EXPECT_TRUE(MovePath("C:\\a\\two.txt", "C:\\b\\two.txt"));
  EXPECT_EQ(Read("C:\\b\\two.txt"), "new");
}

TEST_F(FilePrimitivesTest, MovePathRefusesSamePathAndLogsMissingSource) {
  Write("C:\\a\\x.txt", "x");
  // Paths that differ only in case and slash direction count as the same file, so the move is
  // refused and the file keeps its content.
  EXPECT_FALSE(MovePath("C:\\a\\x.txt", "c:/A/X.TXT"));
  EXPECT_EQ(Read("C:\\a\\x.txt"), "x");
  EXPECT_FALSE(MovePath("C:\\a\\missing.txt", "C:\\b\\missing.txt"));
  // The whole log line is matched exactly, including the space before the line break and the error
  // code.
  EXPECT_NE(testing::LogText().find(
                "Can't move file[C:\\a\\missing.txt] \n to file[C:\\b\\missing.txt]. error code=2"),
            std::string::npos)
      << testing::LogText();
}

TEST_F(FilePrimitivesTest, CopyPathAsksBeforeReplacing) {
  struct Case {
    bool ask;
    int answer;
    bool copied;
    size_t questions;
  };
  // Each case starts from the same fresh pair of files. A "no" keeps the stale target, a "yes"
  // copies, and with ask off the copy happens with no dialog.
  const Case cases[] = {
      {true, ui::IDNO, false, 1},
      {true, ui::IDYES, true, 1},
      {false, 0, true, 0},
  };
  for (const Case& c : cases) {
    Write("C:\\s\\doc.txt", "fresh");
    Write("C:\\t\\doc.txt", "stale");
    // Clearing the record each round lets questions be counted per case.
    view_.shown.clear();
    if (c.ask) view_.Then(c.answer);
    EXPECT_EQ(CopyPath("C:\\s\\doc.txt", "C:\\t\\doc.txt", c.ask), c.copied);
    EXPECT_EQ(Read("C:\\t\\doc.txt"), c.copied ? "fresh" : "stale");
    ASSERT_EQ(view_.shown.size(), c.questions);
    if (c.questions > 0) {
      EXPECT_EQ(view_.shown[0].JoinedText(),
                "File/Folder: C:\\t\\doc.txt already exists in the folder, Do you want to "
                "replace it?");
      EXPECT_EQ(view_.shown[0].caption, "Warning!");
    }
  }
}

TEST_F(FilePrimitivesTest, CopyPathMakesMissingFoldersAndAcceptsSamePath) {
  Write("C:\\s\\doc.txt", "doc");
  EXPECT_TRUE(CopyPath("C:\\s\\doc.txt", "C:\\deep\\er\\doc.txt", true));
  EXPECT_EQ(Read("C:\\deep\\er\\doc.txt"), "doc");
  // A target that names the source in another case is reported as copied, with no question even
  // though ask is on.
  EXPECT_TRUE(CopyPath("C:\\s\\doc.txt", "c:\\S\\DOC.TXT", true));
  EXPECT_TRUE(view_.shown.empty());
  // A missing source gives false and a log line instead of a dialog.
  EXPECT_FALSE(CopyPath("C:\\s\\none.txt", "C:\\t\\none.txt", false));
  EXPECT_NE(testing::LogText().find("Can't copy file[C:\\s\\none.txt]"), std::string::npos);
}

TEST_F(FilePrimitivesTest, DeletePathAsideWipesTheFileUnderAnotherName) {
  Write("C:\\s\\plain.doc", "secret");
  const std::string witness = Witness("C:\\s\\plain.doc");
  // One block of spaces in the witness and an empty folder afterwards show the file was blanked
  // and that nothing stays behind under the other name.
  EXPECT_TRUE(DeletePathAside("C:\\s\\plain.doc"));
  EXPECT_FALSE(Exists("C:\\s\\plain.doc"));
  EXPECT_EQ(testing::ReadHostFile(witness), std::string(1024, ' '));
  EXPECT_TRUE(std::filesystem::is_empty(prefix_.Host("C:\\s")));
}

TEST_F(FilePrimitivesTest, WipeAbandonedTemporariesSparesUserFilesAndLiveWriters) {
  // Only the name with the leading dot is swept. The same name without the dot counts as a user's
  // file and must stay.
  Write("C:\\s\\.~kst00000000000000aa.tmp", "half a decrypted file");
  Write("C:\\s\\~kst00000000000000aa.tmp", "a user's file");
  Write("C:\\s\\report.doc", "a user's file");
  const std::string witness = Witness("C:\\s\\.~kst00000000000000aa.tmp");
  // While live holds it, a replacement in progress keeps its own temporary in the folder, and the
  // sweep must spare both that temporary and report.doc.
  auto live = platform::FileReplacement::Begin("C:\\s\\report.doc");
  ASSERT_TRUE(live);
  // The return value counts only the files the sweep removed.
  EXPECT_EQ(WipeAbandonedTemporaries("C:\\s"), 1);
  EXPECT_EQ(testing::ReadHostFile(witness), std::string(1024, ' '));
  EXPECT_FALSE(Exists("C:\\s\\.~kst00000000000000aa.tmp"));
  EXPECT_TRUE(Exists("C:\\s\\~kst00000000000000aa.tmp"));
  EXPECT_TRUE(Exists("C:\\s\\" + live->TemporaryName()));
  EXPECT_EQ(Read("C:\\s\\report.doc"), "a user's file");
}

}  // namespace
}  // namespace kst::clean
