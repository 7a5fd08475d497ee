// Extraction never writes outside its folder, asks before it replaces, and
// leaves nothing half-written.
#include "kgcab/safe_extraction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/zip.h"
#include "tests/support/temp_prefix.h"

namespace kst::kgcab {
namespace {

namespace fs = std::filesystem;

// Each case pairs a name as stored in the archive with what SafeRelativePath must return, or
// nullopt for a refusal. Accepted names come back with "\" separators and no trailing separator:
// "Tax 2024/März Übersicht.pdf" becomes "Tax 2024\März Übersicht.pdf" and "empty folder/" becomes
// "empty folder". Refused are parent segments, rooted and drive names with or without a slash,
// empty segments, "." and "..." segments, dot segments padded with a space, control characters,
// and the empty or root-only name.
TEST(SafeRelativePathTest, NamesThatCouldLeaveTheFolderAreRefused) {
  const struct {
    const char* stored;
    std::optional<std::string> relative;
  } cases[] = {
      {"report.doc", "report.doc"},
      {"Tax 2024/März Übersicht.pdf", "Tax 2024\\März Übersicht.pdf"},
      {"empty folder/", "empty folder"},
      {"win\\style\\name.txt", "win\\style\\name.txt"},
      {"..", std::nullopt},
      {"../evil.txt", std::nullopt},
      {"sub/../../evil.txt", std::nullopt},
      {"sub\\..\\..\\evil.txt", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"\\Windows\\evil.dll", std::nullopt},
      {"C:/evil.txt", std::nullopt},
      {"C:evil.txt", std::nullopt},
      {"a//b.txt", std::nullopt},
      {"./a.txt", std::nullopt},
      {"...", std::nullopt},
      {"sub/. ./evil.txt", std::nullopt},
      {"sub/.. /evil.txt", std::nullopt},
      {"bad\x01name", std::nullopt},
      {"", std::nullopt},
      {"/", std::nullopt},
  };
  // Streaming c.stored after the check names the failing case in the output.
  for (const auto& c : cases) EXPECT_EQ(SafeRelativePath(c.stored), c.relative) << c.stored;
}

class ExtractionTest : public ::testing::Test {
 protected:
  // Only the parent is created, so ExtractArchive has to make C:\Out\Here itself, which is why the
  // first test finds "Here" in the tree.
  void SetUp() override { fs::create_directories(prefix_.Host("C:\\Out")); }

  // Builds a zip in memory from the entries and extracts it into C:\Out\Here. The default answer
  // keeps every existing file, so tests that don't pass one never replace anything. EXPECT_TRUE is
  // used instead of ASSERT_TRUE because gtest's ASSERT macros can't be used in a function that
  // returns a value.
  ExtractionResult Extract(const std::vector<platform::ZipEntry>& entries,
                           const AskOverwrite& ask = [](const std::string&) {
                             return Overwrite::kKeep;
                           }) {
    const auto bytes = platform::ZipArchiveBytes(entries, 8);
    EXPECT_TRUE(bytes);
    auto archive = platform::ZipReader::FromBytes(*bytes);
    EXPECT_TRUE(archive);
    return ExtractArchive(*archive, "C:\\Out\\Here", ask);
  }

  // Every name below a host folder, relative to it.
  std::set<std::string> Tree(const std::string& host) const {
    // fs::relative yields host separators, so expected sets are written with "/" although archive
    // and Windows paths use "\"; directories are listed too, so empty folders show up.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(host))
      names.insert(fs::relative(entry.path(), host).string());
    return names;
  }

  // Host() maps the Windows-style paths used throughout to host paths under this per-test prefix.
  testing::TempPrefix prefix_;
};

TEST_F(ExtractionTest, EntriesLeadingOutsideAreRefusedAndTheRestExtracted) {
  // The four refused names each try a different way out: a parent segment, a parent after a real
  // folder, a drive and a root. "empty/" makes a folder but is not counted in files, so files is
  // 1, and with four refusals Complete() is false.
  const ExtractionResult result = Extract({
      {"../evil.txt", "x"},
      {"sub/../../evil2.txt", "x"},
      {"C:/evil3.txt", "x"},
      {"/evil4.txt", "x"},
      {"ok/file one.txt", "one"},
      {"empty/", ""},
  });
  EXPECT_EQ(result.files, 1);
  EXPECT_EQ(result.refused.size(), 4u);
  EXPECT_FALSE(result.Complete());
  // Listing C:\Out rather than Here proves "../evil.txt" did not land one level up.
  EXPECT_EQ(Tree(prefix_.Host("C:\\Out")),
            (std::set<std::string>{"Here", "Here/ok", "Here/ok/file one.txt", "Here/empty"}));
  EXPECT_EQ(testing::ReadHostFile(prefix_.Host("C:\\Out\\Here\\ok\\file one.txt")), "one");
}

TEST_F(ExtractionTest, LinksAlreadyInTheFolderAreNeverFollowed) {
  // Outside holds the victim; Here gets a directory link to Outside and a file link to victim.txt
  // before extraction starts.
  const std::string outside = prefix_.Host("C:\\Outside");
  fs::create_directories(outside);
  prefix_.Put("C:\\Outside\\victim.txt", "untouched");
  fs::create_directories(prefix_.Host("C:\\Out\\Here"));
  fs::create_directory_symlink(outside, prefix_.Host("C:\\Out\\Here\\link"));
  fs::create_symlink(outside + "/victim.txt", prefix_.Host("C:\\Out\\Here\\file.txt"));
  // The "link/" entries would write into Outside and "file.txt" would write through the file link;
  // all three are refused, not kept, as the refusal count shows, and only fine.txt is written.
  const ExtractionResult result = Extract({
      {"link/new.txt", "x"},
      {"link/victim.txt", "x"},
      {"file.txt", "x"},
      {"fine.txt", "fine"},
  });
  EXPECT_EQ(result.refused.size(), 3u);
  EXPECT_EQ(result.files, 1);
  // Outside gained no new.txt and victim.txt still has its old content.
  EXPECT_EQ(Tree(outside), std::set<std::string>{"victim.txt"});
  EXPECT_EQ(testing::ReadHostFile(outside + "/victim.txt"), "untouched");
}

TEST_F(ExtractionTest, ExistingFilesAreReplacedOnlyWhenTheAnswerSaysSo) {
  const std::vector<platform::ZipEntry> entries = {{"a.txt", "new a"}, {"b.txt", "new b"},
                                                   {"c.txt", "new c"}};
  prefix_.Put("C:\\Out\\Here\\a.txt", "old a");
  prefix_.Put("C:\\Out\\Here\\b.txt", "old b");
  prefix_.Put("C:\\Out\\Here\\c.txt", "old c");
  std::vector<std::string> asked;
  // The answer depends on call order: the first asked path is replaced, the second kept, and the
  // third stops the extraction.
  const ExtractionResult result = Extract(entries, [&](const std::string& path) {
    asked.push_back(path);
    return asked.size() == 1 ? Overwrite::kReplace : asked.size() == 2 ? Overwrite::kKeep
                                                                       : Overwrite::kStop;
  });
  // Each question carries the full Windows path of the existing target, in archive order.
  EXPECT_EQ(asked, (std::vector<std::string>{"C:\\Out\\Here\\a.txt", "C:\\Out\\Here\\b.txt",
                                             "C:\\Out\\Here\\c.txt"}));
  // files counts only a.txt and kept only b.txt; c.txt, reached after the stop, counts as neither
  // and keeps its old bytes.
  EXPECT_EQ(result.files, 1);
  EXPECT_EQ(result.kept, 1);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(prefix_.Get("C:\\Out\\Here\\a.txt"), "new a");
  EXPECT_EQ(prefix_.Get("C:\\Out\\Here\\b.txt"), "old b");
  EXPECT_EQ(prefix_.Get("C:\\Out\\Here\\c.txt"), "old c");
}

TEST_F(ExtractionTest, ADamagedEntryLeavesNothingBehind) {
  auto bytes = *platform::ZipArchiveBytes({{"good.txt", "fine"}, {"bad.txt", "sound content"}}, 0);
  // find returns the first occurrence, so the content must appear uncompressed in the bytes; the
  // one-byte change keeps the length the same so only the checksum can catch it.
  bytes[bytes.find("sound content")] = 'S';  // fails its checksum
  auto archive = platform::ZipReader::FromBytes(bytes);
  ASSERT_TRUE(archive);
  const ExtractionResult result =
      ExtractArchive(*archive, "C:\\Out\\Here", [](const std::string&) { return Overwrite::kKeep; });
  // The good entry still counts, and the failure is reported as a message naming the damaged
  // entry.
  EXPECT_EQ(result.files, 1);
  ASSERT_EQ(result.failed.size(), 1u);
  EXPECT_NE(result.failed[0].find("bad.txt"), std::string::npos);
  // Only good.txt remains: the damaged entry leaves neither a partial file nor any other file
  // behind.
  EXPECT_EQ(Tree(prefix_.Host("C:\\Out\\Here")), std::set<std::string>{"good.txt"});
}

}  // namespace
}  // namespace kst::kgcab
