// Replacing a file whole: the target keeps its old content until Commit,
// temporaries are unique, recognised and cleaned, links and special files
// are never written through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "platform/files.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

namespace fs = std::filesystem;

// Helpers take paths relative to the C: drive folder. Names lists a host folder so tests can show
// which temporaries remain.
class FilesReplace : public ::testing::Test {
 protected:
  void SetUp() override { c_ = prefix_.dir() + "/drive_c"; }
  void Write(const std::string& rel, std::string_view bytes) {
    prefix_.WriteHostFile(c_ + "/" + rel, bytes);
  }
  std::string Host(const std::string& rel) const { return c_ + "/" + rel; }
  std::string Read(const std::string& rel) const { return testing::ReadHostFile(Host(rel)); }
  // Names in a host folder of the C: drive.
  std::set<std::string> Names(const std::string& rel) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Host(rel))) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  // Passes the view's bytes to FileReplacement::Write and returns whether the write succeeded.
  static bool Put(FileReplacement& r, std::string_view text) {
    return r.Write(text.data(), text.size());
  }

  testing::TempPrefix prefix_;
  std::string c_;
};

TEST_F(FilesReplace, TargetKeepsItsOldContentUntilCommit) {
  Write("d/doc.txt", "old");
  // The target is spelled in a case other than the stored "d/doc.txt"; Begin still finds the
  // stored file.
  auto r = FileReplacement::Begin("C:\\D\\DOC.TXT");
  ASSERT_TRUE(r);
  ASSERT_TRUE(Put(*r, "new "));
  ASSERT_TRUE(Put(*r, "content"));
  // Writes go to a temporary beside the target, so the target still reads "old" after two writes.
  EXPECT_EQ(Read("d/doc.txt"), "old");
  const std::string temp = r->TemporaryName();
  EXPECT_TRUE(IsTemporaryFileName(temp)) << temp;
  // The temporary lies in the target's own folder, so the listing shows both names.
  EXPECT_EQ(Names("d"), (std::set<std::string>{"doc.txt", temp}));
  ASSERT_TRUE(r->Commit());
  // The stored name is replaced; no second spelling appears beside it.
  EXPECT_EQ(Names("d"), std::set<std::string>{"doc.txt"});
  EXPECT_EQ(Read("d/doc.txt"), "new content");
}

TEST_F(FilesReplace, AbandonedReplacementLeavesNothingBehind) {
  Write("d/keep.txt", "kept");
  {
    // Destroying a replacement without Commit must remove its temporary and leave the target as it
    // was.
    auto r = FileReplacement::Begin("C:\\d\\keep.txt");
    ASSERT_TRUE(r);
    Put(*r, "never seen");
  }  // destroyed without Commit
  auto r = FileReplacement::Begin("C:\\d\\fresh.txt");
  ASSERT_TRUE(r);
  Put(*r, "x");
  // Abandoning a replacement whose target never existed removes the temporary and creates no
  // target.
  r->Abandon();
  EXPECT_EQ(Names("d"), std::set<std::string>{"keep.txt"});
  EXPECT_EQ(Read("d/keep.txt"), "kept");
}

// Committed files get the owner-execute bit only when the name ends in ".exe" or ".com", in any
// case. A bare name "exe" has no such ending and gets none.
TEST_F(FilesReplace, ProgramsWrittenWholeCanBeStartedOnTheHost) {
  const struct {
    const char* name;
    bool runnable;
  } cases[] = {{"tool.exe", true}, {"OLD.COM", true}, {"notes.txt", false}, {"exe", false}};
  fs::create_directories(Host("p"));
  for (const auto& c : cases) {
    auto r = FileReplacement::Begin(std::string("C:\\p\\") + c.name);
    ASSERT_TRUE(r) << c.name;
    ASSERT_TRUE(Put(*r, "MZ"));
    ASSERT_TRUE(r->Commit());
    struct stat st;
    ASSERT_EQ(stat(Host(std::string("p/") + c.name).c_str(), &st), 0);
    EXPECT_EQ((st.st_mode & S_IXUSR) != 0, c.runnable) << c.name;
  }
}

// Two replacements of one target get different temporaries, so neither overwrites the other's
// bytes, and the later Commit decides the final content.
TEST_F(FilesReplace, TemporariesAreUniquePerWriter) {
  fs::create_directories(Host("d"));
  auto a = FileReplacement::Begin("C:\\d\\same.txt");
  auto b = FileReplacement::Begin("C:\\d\\same.txt");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->TemporaryName(), b->TemporaryName());
  Put(*a, "first");
  Put(*b, "second");
  ASSERT_TRUE(a->Commit());
  ASSERT_TRUE(b->Commit());
  EXPECT_EQ(Read("d/same.txt"), "second");
}

// Begin refuses a missing folder with path-not-found. A folder, the drive root and, by default, a
// FIFO get access-denied. The final listing shows that no refused Begin left a temporary.
TEST_F(FilesReplace, RefusesWhatCannotBeReplaced) {
  fs::create_directories(Host("d/sub"));
  mkfifo(Host("d/pipe").c_str(), 0600);
  struct Case {
    const char* target;
    uint32_t error;
  };
  const Case cases[] = {
      {"C:\\nofolder\\x.txt", kErrorPathNotFound},
      {"C:\\d\\sub", kErrorAccessDenied},
      {"C:\\", kErrorAccessDenied},
      {"C:\\d\\pipe", kErrorAccessDenied},  // refused by default
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(FileReplacement::Begin(c.target)) << c.target;
    EXPECT_EQ(GetLastError(), c.error) << c.target;
  }
  EXPECT_EQ(Names("d"), (std::set<std::string>{"sub", "pipe"}));
}

// A failed Commit leaves both the target and the replacement intact, so Commit can be called again
// once the obstacle is gone.
TEST_F(FilesReplace, CommitWaitsUntilAProtectedTargetIsReleased) {
  Write("d/ro.txt", "read-only");
  Write("d/held.txt", "held");
  // Opened with read sharing only, so a Commit that needs to replace held.txt is refused until
  // this handle closes.
  auto held = File::Open("C:\\d\\held.txt", kGenericRead, kShareRead, Disposition::kOpenExisting);
  ASSERT_TRUE(held);
  struct Case {
    const char* target;
    const char* host;
    uint32_t error;
    // Removes the obstacle for its case: it clears the read-only attribute or closes the held
    // handle.
    std::function<void()> release;
  };
  const Case cases[] = {
      {"C:\\d\\ro.txt", "d/ro.txt", kErrorAccessDenied,
       [] { SetFileAttributes("C:\\d\\ro.txt", kAttrNormal); }},
      {"C:\\d\\held.txt", "d/held.txt", kErrorSharingViolation, [&] { held.reset(); }},
  };
  // Set after the table is built; the first case's release call clears it again.
  ASSERT_TRUE(SetFileAttributes("C:\\d\\ro.txt", kAttrReadOnly));
  for (const Case& c : cases) {
    const std::string old = Read(c.host);
    auto r = FileReplacement::Begin(c.target);
    ASSERT_TRUE(r) << c.target;
    Put(*r, "new");
    SetLastError(0);
    EXPECT_FALSE(r->Commit()) << c.target;
    EXPECT_EQ(GetLastError(), c.error) << c.target;
    EXPECT_EQ(Read(c.host), old) << c.target;
    c.release();
    EXPECT_TRUE(r->Commit()) << c.target;
    EXPECT_EQ(Read(c.host), "new") << c.target;
  }
  // Both retried commits leave no temporaries behind.
  EXPECT_EQ(Names("d"), (std::set<std::string>{"ro.txt", "held.txt"}));
}

// Commit replaces a symbolic link with a regular file instead of writing where it points. A
// dangling link is replaced too, and its missing target is never created.
TEST_F(FilesReplace, ALinkIsReplacedNeverWrittenThrough) {
  Write("outside.txt", "precious");
  fs::create_directories(Host("d"));
  fs::create_symlink(Host("outside.txt"), Host("d/link.txt"));
  fs::create_symlink(Host("nowhere.txt"), Host("d/dangling.txt"));
  for (const char* target : {"C:\\d\\link.txt", "C:\\d\\dangling.txt"}) {
    auto r = FileReplacement::Begin(target);
    ASSERT_TRUE(r) << target;
    Put(*r, "exported");
    ASSERT_TRUE(r->Commit()) << target;
  }
  EXPECT_EQ(Read("outside.txt"), "precious");
  EXPECT_FALSE(fs::exists(Host("nowhere.txt")));
  EXPECT_FALSE(fs::is_symlink(Host("d/link.txt")));
  EXPECT_EQ(Read("d/link.txt"), "exported");
  EXPECT_EQ(Read("d/dangling.txt"), "exported");
}

TEST_F(FilesReplace, SpecialTargetIsWrittenInPlaceWhenAskedTo) {
  fs::create_directories(Host("d"));
  ASSERT_EQ(mkfifo(Host("d/pipe").c_str(), 0600), 0);
  std::string received;
  // On a POSIX host, opening a FIFO for writing blocks until a reader opens it, so the reader runs
  // on its own thread before the writer begins.
  std::thread reader([&] { received = testing::ReadHostFile(Host("d/pipe")); });
  // With kWriteInPlace the FIFO is written directly: there is no temporary (TemporaryName is
  // empty) and the FIFO itself remains afterwards.
  auto r = FileReplacement::BeginOnHost(Host("d/pipe"), SpecialTarget::kWriteInPlace);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->TemporaryName(), "");
  Put(*r, "through the pipe");
  EXPECT_TRUE(r->Commit());
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(Host("d/pipe")));
  EXPECT_EQ(Names("d"), std::set<std::string>{"pipe"});
}

// A recognised name is ".~kst", then exactly sixteen hexadecimal digits in either case, then
// ".tmp". Fifteen digits, a non-hex 'g', a missing leading dot or any other ending fails.
TEST_F(FilesReplace, TemporaryNamesAreRecognised) {
  struct Case {
    const char* name;
    bool temporary;
  };
  const Case cases[] = {
      {".~kst0123456789abcdef.tmp", true},  {".~KST0123456789ABCDEF.TMP", true},
      {".~kst0123456789abcde.tmp", false},  {".~kst0123456789abcdeg.tmp", false},
      {"~kst0123456789abcdef.tmp", false},  {".~kst0123456789abcdef.tmp.vxf", false},
      {"report.doc", false},                {".~kst0123456789abcdef.vxf", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTemporaryFileName(c.name), c.temporary) << c.name;
}

// Only temporaries that nobody holds open count as abandoned. bb is held by a plain host
// descriptor, and the live writer's own temporary is held too, so only aa is reported.
TEST_F(FilesReplace, AbandonedTemporariesAreFoundOnlyWhenNoWriterHoldsThem) {
  Write("d/.~kst00000000000000aa.tmp", "left by a crash");
  Write("d/.~kst00000000000000bb.tmp", "held by a live process");
  Write("d/user.txt", "user data");
  // A plain POSIX descriptor, not a File, keeps bb held.
  const int fd = open(Host("d/.~kst00000000000000bb.tmp").c_str(), O_RDONLY);
  auto live = FileReplacement::Begin("C:\\d\\user.txt");
  ASSERT_TRUE(live);
  // Results come back as full Windows paths.
  EXPECT_EQ(FindAbandonedTemporaries("C:\\d"),
            std::vector<std::string>{"C:\\d\\.~kst00000000000000aa.tmp"});
  close(fd);
  // A live writer's temporary is not deleted from under it either.
  EXPECT_FALSE(DeleteFile("C:\\d\\" + live->TemporaryName()));
  EXPECT_EQ(GetLastError(), kErrorSharingViolation);
}

// The file is renamed to a temporary name in its own folder with its content kept, and the new
// Windows path is returned. substr(5) strips the five characters "C:\\d\\".
TEST_F(FilesReplace, MoveToTemporaryNameTakesTheFileOffItsName) {
  Write("d/plain.doc", "to be wiped");
  const std::string moved = MoveToTemporaryName("C:\\d\\PLAIN.DOC");
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(moved.rfind("C:\\d\\.~kst", 0), 0u) << moved;
  EXPECT_TRUE(IsTemporaryFileName(moved.substr(5)));
  EXPECT_EQ(Names("d"), std::set<std::string>{moved.substr(5)});
  EXPECT_EQ(Read("d/" + moved.substr(5)), "to be wiped");
  SetLastError(0);
  // The original name no longer exists, so a second call returns an empty string and sets
  // file-not-found.
  EXPECT_EQ(MoveToTemporaryName("C:\\d\\plain.doc"), "");
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

}  // namespace
}  // namespace kst::platform
