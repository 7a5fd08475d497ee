/*
 * Exercises the recursive folder operations: moving and copying whole trees, summing their bytes,
 * and looking for system files inside them. Copy reports each file name through an optional
 * callback, which ProgressToWindow turns into a message to a window on an event loop. Copy can
 * also return a failure count that leaves out files the user chose to keep. Both move and copy
 * refuse drive roots and targets inside the source, and every refusal or skipped file is checked
 * through the fixture's log.
 */
#include "clean/folder_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/clean/clean_fixture.h"
#include "ui/virtual_time_event_loop.h"

namespace kst::clean {
namespace {

using FolderTreeTest = testing::CleanFixture;

TEST_F(FolderTreeTest, MoveCarriesFilesSubfoldersAndEmptyFoldersThenRemovesSource) {
  Write("C:\\src\\a.txt", "a");
  Write("C:\\src\\sub\\b.txt", "b");
  Write("C:\\src\\sub\\deeper\\c.txt", "c");
  MakeFolder("C:\\src\\empty");
  // The trailing backslash on the source is accepted. The empty folder travels too, and the source
  // is gone afterwards.
  EXPECT_TRUE(MoveFolderTree("C:\\src\\", "C:\\dst"));
  EXPECT_EQ(Read("C:\\dst\\a.txt"), "a");
  EXPECT_EQ(Read("C:\\dst\\sub\\b.txt"), "b");
  EXPECT_EQ(Read("C:\\dst\\sub\\deeper\\c.txt"), "c");
  EXPECT_TRUE(Exists("C:\\dst\\empty"));
  EXPECT_FALSE(Exists("C:\\src"));
}

TEST_F(FolderTreeTest, CopyKeepsSourceAndReportsEachFile) {
  Write("C:\\src\\a.txt", "a");
  Write("C:\\src\\sub\\b.txt", "b");
  std::vector<std::string> names;
  EXPECT_TRUE(CopyFolderTree("C:\\src", "C:\\dst",
                             [&](std::string_view name) { names.emplace_back(name); }));
  EXPECT_EQ(Read("C:\\dst\\a.txt"), "a");
  EXPECT_EQ(Read("C:\\dst\\sub\\b.txt"), "b");
  EXPECT_EQ(Read("C:\\src\\sub\\b.txt"), "b");
  // Names arrive without their folders, in the order this walk meets them: a.txt before the file
  // in sub.
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(FolderTreeTest, CopyProgressReachesAWindowAsTheFileProgressMessage) {
  Write("C:\\src\\only.txt", "o");
  platform::FakeClock clock;
  ui::VirtualTimeEventLoop loop(&clock);
  std::vector<std::string> seen;
  const ui::WindowHandle window =
      loop.CreateWindow([&](ui::WindowHandle, uint32_t message, ui::WParam, ui::LParam lparam) {
        // Only message 0x467 is collected, and its lparam is read as a C string holding the file
        // name.
        if (message == 0x467) seen.emplace_back(reinterpret_cast<const char*>(lparam));
        return ui::LResult{0};
      });
  EXPECT_TRUE(CopyFolderTree("C:\\src", "C:\\dst", ProgressToWindow(loop, window)));
  // The name is already in seen when the copy returns, with no loop run in between, so it reaches
  // the window during the copy.
  EXPECT_EQ(seen, (std::vector<std::string>{"only.txt"}));
}

TEST_F(FolderTreeTest, CopyCountsFilesItCouldNotCopyButNotThoseTheUserKept) {
  Write("C:\\src\\a.txt", "a");
  Write("C:\\src\\kept.txt", "new");
  Write("C:\\dst\\kept.txt", "old");
  // A file held open without sharing cannot be read by anyone else.
  Write("C:\\src\\locked.txt", "l");
  // Share mode 0 denies every other opener, so the copy of locked.txt fails.
  auto lock = platform::File::Open("C:\\src\\locked.txt", platform::kGenericRead, 0,
                                   platform::Disposition::kOpenExisting);
  ASSERT_TRUE(lock);
  int failures = 0;
  EXPECT_TRUE(CopyFolderTree("C:\\src", "C:\\dst", {}, 0, &failures));
  // Only locked.txt counts as a failure. kept.txt was declined at the question, which the view
  // answers "no" when nothing is queued, so it is not counted.
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(view_.shown.size(), 1u) << "asked once, about kept.txt, and declined";
  EXPECT_EQ(Read("C:\\dst\\a.txt"), "a");
  EXPECT_EQ(Read("C:\\dst\\kept.txt"), "old");
}

TEST_F(FolderTreeTest, BytesUnderCountsEveryFileOnce) {
  Write("C:\\t\\a.bin", std::string(1000, 'a'));
  Write("C:\\t\\sub\\b.bin", std::string(24, 'b'));
  // The link points back at sub. If it were followed, b.bin would count twice and the total would
  // be 1048 (1000 + 24 + 24) instead of 1024.
  std::filesystem::create_directory_symlink(prefix_.Host("C:\\t\\sub"), prefix_.Host("C:\\t\\again"));
  EXPECT_EQ(BytesUnder("C:\\t"), 1024u);
  EXPECT_EQ(BytesUnder("C:\\t\\a.bin"), 1000u);
  EXPECT_EQ(BytesUnder("C:\\missing"), 0u);
}

TEST_F(FolderTreeTest, RefusesDriveRootsAndTargetsInsideTheSource) {
  struct Case {
    std::string source;
    std::string target;
    std::string move_log;  // empty: the case is not about the log text
    std::string copy_log;
  };
  // Logged paths gain a trailing backslash. A target that differs from the source only in case
  // still counts as inside it, and both "C:" and "C:\" are refused as roots.
  const Case cases[] = {
      {"C:\\a", "C:\\a\\b", "Can't move father[C:\\a\\] to the sub[C:\\a\\b\\]",
       "Can't copy father[C:\\a\\] to the sub[C:\\a\\b\\]"},
      {"C:\\a\\", "c:\\A", "Can't move father[C:\\a\\] to the sub[c:\\A\\]", ""},
      {"C:", "C:\\x", "SYSTEM ERROR: [C:]", "SYSTEM ERROR: [C:]"},
      {"C:\\", "C:\\x", "SYSTEM ERROR: [C:\\]", ""},
  };
  // keep.txt gives every refused call something to lose. It must survive all eight calls, move and
  // copy for each of the four cases.
  Write("C:\\a\\keep.txt", "k");
  for (const Case& c : cases) {
    EXPECT_FALSE(MoveFolderTree(c.source, c.target)) << c.source << " -> " << c.target;
    EXPECT_FALSE(CopyFolderTree(c.source, c.target)) << c.source << " -> " << c.target;
    const std::string log = testing::LogText();
    for (const std::string& line : {c.move_log, c.copy_log}) {
      if (!line.empty()) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
      }
    }
  }
  EXPECT_EQ(Read("C:\\a\\keep.txt"), "k");
  EXPECT_FALSE(Exists("C:\\a\\b"));
  EXPECT_FALSE(Exists("C:\\x"));
}

TEST_F(FolderTreeTest, MoveLogsAndSkipsFilesThatCannotGo) {
  Write("C:\\src\\a.txt", "a");
  // A folder already sits where a.txt would land, so that one file cannot move. b.txt still goes,
  // and the move as a whole reports true.
  Write("C:\\dst\\a.txt\\inside.txt", "a folder where the file should go");
  Write("C:\\src\\b.txt", "b");
  EXPECT_TRUE(MoveFolderTree("C:\\src", "C:\\dst"));
  EXPECT_EQ(Read("C:\\dst\\b.txt"), "b");
  EXPECT_EQ(Read("C:\\src\\a.txt"), "a");
  const std::string log = testing::LogText();
  EXPECT_NE(log.find("Can't move file[C:\\src\\a.txt]"), std::string::npos) << log;
  // Because a.txt stays behind, the source folder cannot be removed, and that failure is logged
  // too.
  EXPECT_NE(log.find("Can't delete folder[C:\\src], error code=["), std::string::npos) << log;
}

TEST_F(FolderTreeTest, ContainsSystemFileLooksAtFilesAtAnyDepth) {
  Write("C:\\plain\\a.txt", "a");
  Write("C:\\deep\\one\\two\\sys.dat", "s");
  platform::SetFileAttributes("C:\\deep\\one\\two\\sys.dat", platform::kAttrSystem);
  Write("C:\\sysfolder\\a.txt", "a");
  // The system attribute goes on the folder itself, not on its file.
  platform::SetFileAttributes("C:\\sysfolder", platform::kAttrSystem | platform::kAttrDirectory);
  Write("C:\\single.sys", "s");
  platform::SetFileAttributes("C:\\single.sys", platform::kAttrSystem | platform::kAttrHidden);
  // Profiles hold hidden system links to folders; a link is a folder too.
  MakeFolder("C:\\profile");
  // Profile holds only this link to sysfolder. The expected false shows that the link counts as a
  // folder, so the folder attribute behind it does not count as a system file.
  ASSERT_EQ(symlink(prefix_.Host("C:\\sysfolder").c_str(),
                    (prefix_.Host("C:\\profile") + "/Application Data").c_str()),
            0);
  struct Case {
    std::string path;
    bool expected;
  };
  const Case cases[] = {
      {"C:\\plain", false},
      {"C:\\plain\\a.txt", false},
      {"C:\\deep", true},
      {"C:\\deep\\", true},
      {"C:\\sysfolder", false},  // a folder's own attribute does not
                                 // count
      {"C:\\single.sys", true},
      {"C:\\profile", false},
      {"C:\\missing", false},
  };
  // A single file is judged by its own attributes. A missing path gives false.
  for (const Case& c : cases) EXPECT_EQ(ContainsSystemFile(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace kst::clean
