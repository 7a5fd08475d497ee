// Putting a self-extracting executable together on disk: the header file,
// the scrambled tail, and SfxBuilder with each of its results.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "platform/files.h"
#include "platform/win_error.h"
#include "securefolder/sfx_builder.h"
#include "securefolder/sfx_format.h"
#include "securefolder/sfx_pieces.h"
#include "tests/support/temp_prefix.h"

namespace kst::securefolder {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh prefix holding a 15-byte stub, two pieces of 6 and 13 bytes, and an empty
// C:\out. OutNames lists C:\out so a test can see that no temporary was left.
class SfxBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_.Put(kStub, "#!stub program#");
    prefix_.Put("C:\\in\\header.TMP", "HEADER");
    prefix_.Put("C:\\in\\archive.TMP", "ARCHIVE BYTES");
    fs::create_directories(prefix_.Host("C:\\out"));
  }

  std::set<std::string> OutNames() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(prefix_.Host("C:\\out")))
      names.insert(entry.path().filename().string());
    return names;
  }

  static constexpr char kStub[] = "C:\\Program Files\\Kestrel\\kgcab.exe";
  testing::TempPrefix prefix_;
};

// The output is the stub, then the pieces in the order added, then a table, ending with a 10-byte
// marker. Build reports each piece's base name in the same order, and the result is executable.
TEST_F(SfxBuilderTest, BuildsStubPiecesTableAndMarker) {
  SfxBuilder builder;
  ASSERT_TRUE(builder.AddFile("C:\\in\\header.TMP"));
  ASSERT_TRUE(builder.AddFile("C:\\in\\archive.TMP"));
  std::vector<std::string> reported;
  ASSERT_EQ(builder.Build(kStub, "C:\\out\\packed.exe",
                          [&](std::string_view name) { reported.emplace_back(name); }),
            kSfxBuilt);
  EXPECT_EQ(reported, (std::vector<std::string>{"header.TMP", "archive.TMP"}));

  const std::string exe = prefix_.Get("C:\\out\\packed.exe");
  EXPECT_EQ(exe.substr(0, 15), "#!stub program#");
  EXPECT_EQ(exe.substr(exe.size() - 10), "!QXRN_SFX!");
  std::vector<SfxPiece> pieces;
  ASSERT_EQ(ReadSfxTable(
                [&](uint64_t at, void* buffer, size_t size) {
                  // The reader refuses any read past the end of the data and returns false
                  // instead.
                  if (at + size > exe.size()) return false;
                  exe.copy(static_cast<char*>(buffer), size, at);
                  return true;
                },
                exe.size(), &pieces),
            SfxTableStatus::kOk);
  ASSERT_EQ(pieces.size(), 2u);
  // 15 is the length of "#!stub program#", so the first piece starts right after the stub.
  EXPECT_EQ(pieces[0].offset, 15u);
  EXPECT_EQ(exe.substr(pieces[0].offset, pieces[0].length), "HEADER");
  EXPECT_EQ(pieces[1].name, "archive.TMP");
  EXPECT_EQ(exe.substr(pieces[1].offset, pieces[1].length), "ARCHIVE BYTES");
  EXPECT_EQ(OutNames(), std::set<std::string>{"packed.exe"});
  // The recipient starts it as a program.
  struct stat st;
  ASSERT_EQ(stat(prefix_.Host("C:\\out\\packed.exe").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);
}

// A missing file is refused. Adding the same path again is allowed, up to 256 entries; the 257th
// is refused and the count stays at 256. After Reset, Build reports kSfxNothingAdded and writes
// nothing.
TEST_F(SfxBuilderTest, AddFileRefusesMissingFilesAndThe257th) {
  SfxBuilder builder;
  EXPECT_FALSE(builder.AddFile("C:\\in\\missing.TMP"));
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(builder.AddFile("C:\\in\\header.TMP")) << i;
  EXPECT_FALSE(builder.AddFile("C:\\in\\header.TMP"));
  EXPECT_EQ(builder.count(), 256u);
  builder.Reset();
  EXPECT_EQ(builder.count(), 0u);
  EXPECT_EQ(builder.Build(kStub, "C:\\out\\none.exe"), kSfxNothingAdded);
  EXPECT_TRUE(OutNames().empty());
}

// Each failure keeps the destination as it was and leaves no temporary.
TEST_F(SfxBuilderTest, FailuresLeaveTheDestinationAsItWas) {
  // An existing destination that every failure case must leave untouched.
  prefix_.Put("C:\\out\\packed.exe", "the previous executable");
  const std::string archive = prefix_.Host("C:\\in\\archive.TMP");
  struct Case {
    const char* what;
    const char* stub;
    std::function<void()> before_add, after_add;
    int expected;
  };
  const auto nothing = [] {};
  // Each case fails at a different step with its own code and sets a non-zero last error. 5ull <<
  // 30 is 5368709120 bytes, above 2^32 = 4294967296, so the offsets cannot fit the 32-bit table.
  const Case cases[] = {
      {"stub missing", "C:\\Program Files\\Kestrel\\nothing.exe", nothing, nothing,
       kSfxStubNotCopied},
      {"added file gone", kStub, nothing, [&] { fs::remove(archive); }, kSfxAddedFileFailed},
      {"added file shrank", kStub, nothing, [&] { fs::resize_file(archive, 3); },
       kSfxAddedFileFailed},
      // Offsets in the table are 32-bit (a sparse file: nothing is written).
      {"past 4 GiB", kStub, [&] { fs::resize_file(archive, 5ull << 30); }, nothing,
       kSfxDestinationFailed},
  };
  for (const Case& c : cases) {
    // Restores the archive, since earlier cases removed it or cut it down.
    prefix_.Put("C:\\in\\archive.TMP", "ARCHIVE BYTES");
    SfxBuilder builder;
    ASSERT_TRUE(builder.AddFile("C:\\in\\header.TMP"));
    // before_add changes the file before it is added, so the builder sees the grown size.
    // after_add changes it afterwards, so Build finds it gone or cut from 13 bytes to 3.
    c.before_add();
    ASSERT_TRUE(builder.AddFile("C:\\in\\archive.TMP"));
    c.after_add();
    EXPECT_EQ(builder.Build(c.stub, "C:\\out\\packed.exe"), c.expected) << c.what;
    EXPECT_NE(platform::GetLastError(), 0u) << c.what;
    EXPECT_EQ(prefix_.Get("C:\\out\\packed.exe"), "the previous executable") << c.what;
    EXPECT_EQ(OutNames(), std::set<std::string>{"packed.exe"}) << c.what;
  }
}

// A destination in a missing folder fails at the stub copy with path-not-found. A read-only
// destination file fails as kSfxDestinationFailed and keeps its contents.
TEST_F(SfxBuilderTest, AnUnwritableDestinationFailsTheCopyOfTheStub) {
  SfxBuilder builder;
  ASSERT_TRUE(builder.AddFile("C:\\in\\header.TMP"));
  EXPECT_EQ(builder.Build(kStub, "C:\\nowhere\\packed.exe"), kSfxStubNotCopied);
  EXPECT_EQ(platform::GetLastError(), platform::kErrorPathNotFound);
  ASSERT_TRUE(platform::SetFileAttributes("C:\\out", platform::kAttrReadOnly));
  // A read-only folder on Windows still takes files; a read-only file does not.
  prefix_.Put("C:\\out\\locked.exe", "kept");
  ASSERT_TRUE(platform::SetFileAttributes("C:\\out\\locked.exe", platform::kAttrReadOnly));
  EXPECT_EQ(builder.Build(kStub, "C:\\out\\locked.exe"), kSfxDestinationFailed);
  EXPECT_EQ(prefix_.Get("C:\\out\\locked.exe"), "kept");
}

TEST_F(SfxBuilderTest, HeaderFileIsFreshAndComplete) {
  // Each call writes a new file under the temp path, so two calls give two names. rfind with
  // position 0 tests only for a prefix.
  const std::string first = WriteSfxHeaderFile("secret pass", "");
  const std::string second = WriteSfxHeaderFile("secret pass", "for Anna");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(platform::GetTempPath(), 0), 0u) << first;
  EXPECT_EQ(prefix_.Get(first), EncodeSfxHeader("secret pass", ""));
  EXPECT_EQ(prefix_.Get(second), EncodeSfxHeader("secret pass", "for Anna"));
}

// Only the end of the file changes. 2048 bytes keep the first 1024, 1500 bytes keep the first 1024
// and change the last 476, and 300 bytes change throughout. An empty or missing file still returns
// true.
TEST_F(SfxBuilderTest, ScrambleArchiveTailTouchesOnlyTheTail) {
  const struct {
    size_t size;
    size_t tail;
  } cases[] = {{2048, 1024}, {1500, 476}, {300, 300}};
  for (const auto& c : cases) {
    std::string plain(c.size, '\0');
    // A repeating byte pattern, so any changed tail is seen to differ.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7);
    prefix_.Put("C:\\in\\a.zip", plain);
    ASSERT_TRUE(ScrambleArchiveTail("C:\\in\\a.zip", "secret pass"));
    const std::string scrambled = prefix_.Get("C:\\in\\a.zip");
    ASSERT_EQ(scrambled.size(), c.size);
    const size_t head = c.size - c.tail;
    EXPECT_EQ(scrambled.substr(0, head), plain.substr(0, head)) << c.size;
    std::string tail = scrambled.substr(head);
    EXPECT_NE(tail, plain.substr(head));
    // Applying the tail transform again with the same password restores the plain bytes for each
    // of these lengths.
    ScrambleTailBytes("secret pass", tail.data(), tail.size());
    EXPECT_EQ(tail, plain.substr(head)) << c.size;
  }
  prefix_.Put("C:\\in\\empty.zip", "");
  EXPECT_TRUE(ScrambleArchiveTail("C:\\in\\empty.zip", "secret pass"));
  EXPECT_EQ(prefix_.Get("C:\\in\\empty.zip"), "");
  EXPECT_TRUE(ScrambleArchiveTail("C:\\in\\missing.zip", "secret pass"));
}

}  // namespace
}  // namespace kst::securefolder
