// Opening files: dispositions, share modes within one process and across
// processes, "in use", and the C-runtime stream modes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "platform/files.h"
#include "platform/posix/files_host.h"
#include "platform/registry.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

// Short access masks for the share and disposition tables.
constexpr uint32_t kR = kGenericRead, kW = kGenericWrite, kRW = kGenericRead | kGenericWrite;
constexpr uint32_t kDeleteAccess = 0x10000;
constexpr uint32_t kShareRW = kShareRead | kShareWrite;
// All three share flags: the widest sharing an open can grant.
constexpr uint32_t kShareAll = kShareRead | kShareWrite | kShareDelete;

// Another process that runs `body` (which opens something and keeps it open),
// reports whether it succeeded, and holds on until Release. A gated process
// waits for Go before running `body`, so several can be set off together.
class OtherProcess {
 public:
  // Forks a child that runs body and reports through pipes. go releases a gated child, ready
  // carries its '1' or '0' back, and release lets it exit.
  explicit OtherProcess(const std::function<bool()>& body, bool gated = false) {
    CloseRegistryHives();
    // If a pipe cannot be made, no child is forked and pid_ stays -1, which Release treats as
    // nothing to do.
    if (pipe(go_) != 0 || pipe(ready_) != 0 || pipe(release_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      char c;
      // A gated child blocks here until Go writes a byte.
      if (gated) (void)!read(go_[0], &c, 1);
      // body runs in the child, so whatever it opens is held by a process other than the test.
      char result = body() ? '1' : '0';
      (void)!write(ready_[1], &result, 1);
      (void)!read(release_[0], &c, 1);
      // _exit skips atexit handlers and static destructors, so the child ends without running the
      // parent's cleanup code.
      _exit(0);
    }
    // An ungated child starts at once.
    if (!gated) Go();
  }
  ~OtherProcess() { Release(); }
  void Go() {
    char c = 'g';
    (void)!write(go_[1], &c, 1);
  }
  // The first call blocks until the child reports and then caches the answer. If the read returns
  // no byte, c stays 0 and counts as failure.
  bool succeeded() {
    if (!reported_) {
      char c = 0;
      (void)!read(ready_[0], &c, 1);
      succeeded_ = c == '1';
      reported_ = true;
    }
    return succeeded_;
  }
  void Release() {
    if (pid_ <= 0) return;
    // Waits for the report first, so the child has finished body before it is told to exit.
    succeeded();
    char c = 'x';
    (void)!write(release_[1], &c, 1);
    waitpid(pid_, nullptr, 0);
    // Setting pid_ to -1 makes any later Release, including the destructor's, do nothing.
    pid_ = -1;
    for (int* p : {go_, ready_, release_}) {
      close(p[0]);
      close(p[1]);
    }
  }

 private:
  pid_t pid_ = -1;
  int go_[2] = {-1, -1};
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  bool reported_ = false;
  bool succeeded_ = false;
};

// Opens and deliberately keeps the handle: the holding process ends with _exit.
bool OpenAndKeep(const char* path, uint32_t access, uint32_t share) {
  // release() gives up ownership, so the handle is not closed when the unique_ptr ends.
  return File::Open(path, access, share, Disposition::kOpenExisting).release() != nullptr;
}

class FilesShare : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = prefix_.dir() + "/drive_c";
    // The ten-byte content "0123456789" is what the seek and size checks below count from.
    prefix_.WriteHostFile(c_ + "/shared.dat", "0123456789");
  }
  // Defaults to opening C:\\shared.dat, which must already exist.
  std::unique_ptr<File> Open(uint32_t access, uint32_t share,
                             Disposition disposition = Disposition::kOpenExisting,
                             const char* path = "C:\\shared.dat") {
    return File::Open(path, access, share, disposition);
  }

  testing::TempPrefix prefix_;
  std::string c_;
};

// Each case opens C:\\shared.dat twice. The second open succeeds only if each handle's sharing
// allows the other's access. In the last two cases, delete access needs the first handle to share
// delete.
TEST_F(FilesShare, ShareModesBetweenTwoOpens) {
  struct Case {
    uint32_t access1, share1, access2, share2;
    bool second_opens;
  } cases[] = {
      {kR, kShareRead, kR, kShareRead, true},
      {kR, kShareRead, kW, kShareRW, false},  // the first denies writing
      {kR, kShareRW, kW, kShareRW, true},
      {kW, kShareRead, kR, kShareRW, true},
      {kW, kShareRead, kR, kShareRead, false},  // the second would deny the first's writing
      {kRW, kShareRW, kRW, kShareRead, false},
      {kR, 0, kR, kShareAll, false},  // exclusive
      {kR, kShareAll, kR, 0, false},  // exclusive while another holds it
      {kR, kShareAll, kDeleteAccess, kShareAll, true},
      {kR, kShareRW, kDeleteAccess, kShareAll, false},
  };
  // Both handles are destroyed at the end of each pass, so every case starts with the file closed.
  for (const auto& c : cases) {
    auto first = Open(c.access1, c.share1);
    ASSERT_TRUE(first);
    SetLastError(0);
    auto second = Open(c.access2, c.share2);
    EXPECT_EQ(second != nullptr, c.second_opens)
        << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
    if (!c.second_opens) {
      // A refused second open must give sharing-violation, not some other error.
      EXPECT_EQ(GetLastError(), kErrorSharingViolation);
    }
  }
  // Every handle above is closed again: nothing is left registered.
  EXPECT_TRUE(Open(kRW, 0));
}

// Opening with each disposition must give the listed result, last error and file content.
// kOpenAlways and kCreateAlways report already-exists when the file is there, and kErrorSuccess
// when they create it. Truncating with read access only is invalid-parameter, and a folder is
// access-denied.
TEST_F(FilesShare, DispositionsAndTheirErrors) {
  prefix_.WriteHostFile(c_ + "/dir/x", "");
  struct Case {
    const char* path;
    uint32_t access;
    Disposition disposition;
    bool opens;
    uint32_t error;       // last error after the call
    const char* content;  // host content afterwards (nullptr: no file)
  } cases[] = {
      {"C:\\shared.dat", kW, Disposition::kCreateNew, false, kErrorFileExists, "0123456789"},
      {"C:\\new1.dat", kW, Disposition::kCreateNew, true, kErrorSuccess, ""},
      {"C:\\shared.dat", kR, Disposition::kOpenAlways, true, kErrorAlreadyExists, "0123456789"},
      {"C:\\new2.dat", kR, Disposition::kOpenAlways, true, kErrorSuccess, ""},
      {"C:\\none.dat", kR, Disposition::kOpenExisting, false, kErrorFileNotFound, nullptr},
      {"C:\\none\\x.dat", kW, Disposition::kCreateAlways, false, kErrorPathNotFound, nullptr},
      {"C:\\dir", kR, Disposition::kOpenExisting, false, kErrorAccessDenied, nullptr},
      {"C:\\none.dat", kW, Disposition::kTruncateExisting, false, kErrorFileNotFound, nullptr},
      {"C:\\shared.dat", kR, Disposition::kTruncateExisting, false, kErrorInvalidParameter,
       "0123456789"},
      {"C:\\SHARED.DAT", kW, Disposition::kCreateAlways, true, kErrorAlreadyExists, ""},
  };
  for (const auto& c : cases) {
    // Starting from an unrelated value shows that even successful opens set the last error
    // themselves.
    SetLastError(12345);
    auto file = File::Open(c.path, c.access, kShareAll, c.disposition);
    EXPECT_EQ(file != nullptr, c.opens) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
    auto host = ToHostPath(c.path);
    ASSERT_TRUE(host);
    // A null content skips the host check.
    if (c.content) {
      EXPECT_EQ(testing::ReadHostFile(*host), c.content) << c.path;
    }
  }
}

// The read-only attribute refuses write access but still allows reading. Once only hidden is set,
// a create-always open succeeds only if the caller also asks for hidden.
TEST_F(FilesShare, ReadOnlyAndHiddenFilesRefuseWriting) {
  ASSERT_TRUE(SetFileAttributes("C:\\shared.dat", kAttrReadOnly));
  EXPECT_FALSE(Open(kW, kShareAll));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_TRUE(Open(kR, kShareAll));
  ASSERT_TRUE(SetFileAttributes("C:\\shared.dat", kAttrHidden));
  // Replacing a hidden file needs the caller to say hidden too.
  EXPECT_FALSE(File::Open("C:\\shared.dat", kW, 0, Disposition::kCreateAlways, kAttrNormal));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_TRUE(File::Open("C:\\shared.dat", kW, 0, Disposition::kCreateAlways, kAttrHidden));
}

// Attributes given when the file is created are stored, with archive added, and still let the
// creating handle write.
TEST_F(FilesShare, NewFilesTakeTheirAttributes) {
  auto file =
      File::Open("C:\\made.txt", kW, 0, Disposition::kCreateNew, kAttrReadOnly | kAttrHidden);
  ASSERT_TRUE(file);
  size_t done = 0;
  EXPECT_TRUE(file->Write("abc", 3, &done));  // the creating handle may still write
  file.reset();
  EXPECT_EQ(GetFileAttributes("C:\\made.txt"), kAttrReadOnly | kAttrHidden | kAttrArchive);
  EXPECT_EQ(testing::ReadHostFile(c_ + "/made.txt"), "abc");
}

TEST_F(FilesShare, HandleOperations) {
  auto file = Open(kRW, 0);
  ASSERT_TRUE(file);
  char buf[16] = {};
  size_t done = 0;
  ASSERT_TRUE(file->Read(buf, 4, &done));
  EXPECT_EQ(std::string(buf, done), "0123");
  uint64_t pos = 0;
  // Two before the end of ten bytes is 8. Writing "AB" overwrites "89" and leaves the position at
  // 10, so the next read returns no bytes.
  ASSERT_TRUE(file->Seek(-2, SeekFrom::kEnd, &pos));
  EXPECT_EQ(pos, 8u);
  ASSERT_TRUE(file->Write("AB", 2, &done));
  ASSERT_TRUE(file->Read(buf, sizeof buf, &done));
  EXPECT_EQ(done, 0u);  // end of file
  // Moving to 5 and setting the end there cuts the file to "01234".
  ASSERT_TRUE(file->Seek(5, SeekFrom::kBegin));
  ASSERT_TRUE(file->SetEndOfFile());
  uint64_t size = 0;
  ASSERT_TRUE(file->Size(&size));
  EXPECT_EQ(size, 5u);
  EXPECT_TRUE(file->Flush());
  EXPECT_FALSE(file->Seek(-1, SeekFrom::kBegin));
  EXPECT_EQ(GetLastError(), 131u);  // negative seek
  file->Close();
  EXPECT_EQ(testing::ReadHostFile(c_ + "/shared.dat"), "01234");

  // A handle without write access refuses writing and flushing, and one without read access
  // refuses reading, each with access-denied.
  auto reader = Open(kR, kShareAll);
  EXPECT_FALSE(reader->Write("x", 1, &done));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_FALSE(reader->Flush());
  auto writer = Open(kW, kShareAll);
  EXPECT_FALSE(writer->Read(buf, 1, &done));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
}

// While another process holds the file with read access and read-only sharing, this process may
// read but cannot write, delete or move it. The C stream open also fails, setting both the last
// error and errno.
TEST_F(FilesShare, AnotherProcessDenyingWrite) {
  OtherProcess other([] { return OpenAndKeep("C:\\shared.dat", kR, kShareRead); });
  ASSERT_TRUE(other.succeeded());
  EXPECT_FALSE(Open(kW, kShareAll));
  EXPECT_EQ(GetLastError(), kErrorSharingViolation);
  EXPECT_TRUE(Open(kR, kShareAll));
  EXPECT_EQ(OpenStream("C:\\shared.dat", "r+b"), nullptr);
  EXPECT_EQ(GetLastError(), kErrorSharingViolation);
  EXPECT_EQ(errno, EACCES);
  std::FILE* reading = OpenStream("C:\\shared.dat", "rb");
  EXPECT_NE(reading, nullptr);
  if (reading) std::fclose(reading);
  SetLastError(0);
  EXPECT_FALSE(DeleteFile("C:\\shared.dat"));
  EXPECT_EQ(GetLastError(), kErrorSharingViolation);
  EXPECT_FALSE(MoveFile("C:\\shared.dat", "C:\\moved.dat"));
  EXPECT_EQ(GetLastError(), kErrorSharingViolation);
  other.Release();
  // Once the holder is released, an open for writing succeeds.
  EXPECT_TRUE(Open(kW, kShareRead));
}

// Delete sharing granted by the other process lets DeleteFile remove the file while it is still
// held.
TEST_F(FilesShare, AnotherProcessSharingDeleteLetsDeletionThrough) {
  OtherProcess other([] { return OpenAndKeep("C:\\shared.dat", kR, kShareAll); });
  ASSERT_TRUE(other.succeeded());
  EXPECT_TRUE(DeleteFile("C:\\shared.dat"));
}

// An exclusive holder in another process refuses even sharing reads, and IsFileInUse reports the
// file in use until the holder is released.
TEST_F(FilesShare, AnotherProcessHoldingExclusively) {
  OtherProcess other([] { return OpenAndKeep("C:\\shared.dat", kR, 0); });
  ASSERT_TRUE(other.succeeded());
  EXPECT_FALSE(Open(kR, kShareAll));
  EXPECT_EQ(GetLastError(), kErrorSharingViolation);
  EXPECT_TRUE(IsFileInUse("C:\\shared.dat"));
  other.Release();
  EXPECT_FALSE(IsFileInUse("C:\\shared.dat"));
  EXPECT_TRUE(Open(kR, 0));
}

TEST_F(FilesShare, OnlyOneOfRacingExclusiveOpensWins) {
  // Every racer passes its check long before it registers, unless the
  // check and the registration are one step for all processes.
  files_host::SetShareRegisterDelayForTesting(20);
  // Each of three rounds starts four gated racers and frees them together with Go, so their opens
  // overlap. Exactly one exclusive read-write open must succeed.
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<OtherProcess>> racers;
    for (int i = 0; i < 4; ++i) {
      racers.push_back(std::make_unique<OtherProcess>(
          [] { return OpenAndKeep("C:\\shared.dat", kRW, 0); }, true));
    }
    for (auto& racer : racers) racer->Go();
    int winners = 0;
    // succeeded() blocks for each racer until it reports, so the count is complete; a bool adds as
    // 0 or 1.
    for (auto& racer : racers) winners += racer->succeeded();
    EXPECT_EQ(winners, 1) << "round " << round;
  }
  files_host::SetShareRegisterDelayForTesting(0);
}

TEST_F(FilesShare, InUseSeesAnyProcessOfTheHost) {
  std::string host = c_ + "/shared.dat";
  EXPECT_FALSE(IsFileInUse("C:\\shared.dat"));
  // A process that knows nothing of our share modes, holding a plain descriptor.
  OtherProcess foreign([&] { return open(host.c_str(), O_RDONLY) >= 0; });
  ASSERT_TRUE(foreign.succeeded());
  EXPECT_TRUE(IsFileInUse("c:\\SHARED.DAT"));
  // An exclusive open sees it too; sharing opens cannot know its intent.
  EXPECT_FALSE(Open(kR, 0));
  EXPECT_EQ(GetLastError(), kErrorSharingViolation);
  // A sharing open still succeeds, since the foreign holder declared no share mode to refuse it.
  EXPECT_TRUE(Open(kRW, kShareRW));
  foreign.Release();
  EXPECT_TRUE(Open(kR, 0));
  EXPECT_FALSE(IsFileInUse("C:\\shared.dat"));
  auto mine = Open(kR, kShareAll);
  EXPECT_TRUE(IsFileInUse("C:\\shared.dat"));  // this process counts too
  SetLastError(0);
  // A missing file is not in use, and the call sets file-not-found.
  EXPECT_FALSE(IsFileInUse("C:\\none.dat"));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

// A snapshot keeps the holders seen when Take ran, so the later release does not change it. Holds
// matches the name without regard to case.
TEST_F(FilesShare, SnapshotOfOpenFilesSeesWhatWasHeldWhenTaken) {
  const std::string host = c_ + "/shared.dat";
  OtherProcess foreign([&] { return open(host.c_str(), O_RDONLY) >= 0; });
  ASSERT_TRUE(foreign.succeeded());
  const OpenFilesSnapshot held = OpenFilesSnapshot::Take();
  foreign.Release();
  const OpenFilesSnapshot after = OpenFilesSnapshot::Take();
  EXPECT_TRUE(held.Holds("C:\\SHARED.dat"));
  EXPECT_FALSE(after.Holds("C:\\shared.dat"));
  EXPECT_FALSE(held.Holds("C:\\none.dat"));
}

// The modes are expected to act as in C. "wb" creates and truncates, "ab" appends, and "r+b"
// writes from the start without truncating. "a+b" appends wherever the position is, and "w"
// empties the file.
TEST_F(FilesShare, StreamModes) {
  auto content = [&] { return testing::ReadHostFile(c_ + "/s.txt"); };
  std::FILE* f = OpenStream("C:\\s.txt", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("abc", f);
  // Flushing makes the buffered "abc" visible on the host before fclose.
  EXPECT_TRUE(FlushStreamToDisk(f));
  EXPECT_EQ(content(), "abc");
  std::fclose(f);

  // The different case still resolves to the existing s.txt.
  f = OpenStream("C:\\S.TXT", "ab");
  ASSERT_NE(f, nullptr);
  std::fputs("d", f);
  std::fclose(f);
  EXPECT_EQ(content(), "abcd");

  f = OpenStream("C:\\s.txt", "r+b");
  ASSERT_NE(f, nullptr);
  std::fputs("X", f);
  std::fclose(f);
  EXPECT_EQ(content(), "Xbcd");

  f = OpenStream("C:\\s.txt", "a+b");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_SET);
  std::fputs("e", f);  // appends whatever the position
  std::fclose(f);
  EXPECT_EQ(content(), "Xbcde");

  f = OpenStream("C:\\s.txt", "rt");
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  // The file holds "Xbcde" with no line ends, so the text-mode read returns all five bytes.
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 5u);
  // While a stream reads, an exclusive open is refused.
  EXPECT_FALSE(File::Open("C:\\s.txt", kR, 0, Disposition::kOpenExisting));
  EXPECT_EQ(GetLastError(), kErrorSharingViolation);
  std::fclose(f);

  f = OpenStream("C:\\s.txt", "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(content(), "");
}

// Each failing stream open must set both the Windows last error and errno, in the pairs listed. An
// unknown mode "x" gives invalid-parameter and EINVAL.
TEST_F(FilesShare, StreamFailuresSetBothErrors) {
  ASSERT_TRUE(SetFileAttributes("C:\\shared.dat", kAttrReadOnly));
  struct Case {
    const char* path;
    const char* mode;
    uint32_t error;
    int err;
  } cases[] = {
      {"C:\\shared.dat", "r+b", kErrorAccessDenied, EACCES},
      {"C:\\shared.dat", "wb", kErrorAccessDenied, EACCES},
      {"C:\\none.dat", "rb", kErrorFileNotFound, ENOENT},
      {"C:\\none\\x.dat", "wb", kErrorPathNotFound, ENOENT},
      {"C:\\x.dat", "x", kErrorInvalidParameter, EINVAL},
  };
  for (const auto& c : cases) {
    errno = 0;
    EXPECT_EQ(OpenStream(c.path, c.mode), nullptr) << c.path << " " << c.mode;
    EXPECT_EQ(GetLastError(), c.error) << c.path << " " << c.mode;
    EXPECT_EQ(errno, c.err) << c.path << " " << c.mode;
  }
}

}  // namespace
}  // namespace kst::platform
