// kgcab.exe as a program of its own: executables packed with the product's
// own code, extracted by the real extractor in a separate process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/zip.h"
#include "securefolder/sfx_builder.h"
#include "securefolder/sfx_format.h"
#include "securefolder/sfx_pieces.h"
#include "tests/support/temp_prefix.h"

namespace kst::kgcab {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::RunTool;
using testing::ToolResult;

// Every packed executable here begins with this extractor's bytes, and the tests also run it
// directly.
constexpr char kStub[] = "C:\\Program Files\\Kestrel\\kgcab.exe";
constexpr char kPassword[] = "correct horse 7";

// The appended files listed in an executable's table.
std::vector<securefolder::SfxPiece> PiecesOf(const std::string& exe) {
  std::vector<securefolder::SfxPiece> pieces;
  // ReadSfxTable pulls bytes through a callback taking an offset, a buffer and a size. The lambda
  // serves them from the string and refuses any range past its end, so a truncated file fails the
  // read instead of overrunning it.
  const auto status = securefolder::ReadSfxTable(
      [&](uint64_t at, void* out, size_t size) {
        if (at + size > exe.size()) return false;
        exe.copy(static_cast<char*>(out), size, at);
        return true;
      },
      exe.size(), &pieces);
  // Any status other than kOk fails the test, but the pieces are returned either way.
  EXPECT_EQ(status, securefolder::SfxTableStatus::kOk);
  return pieces;
}

class KgcabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(prefix_.Host("C:\\Program Files\\Kestrel"));
    fs::create_directories(prefix_.Host("C:\\Share"));
    // The real built extractor is copied in, so packing uses it as the stub and it can be run
    // directly.
    fs::copy_file(testing::ToolPath("kgcab.exe"), prefix_.Host(kStub));
    password_file_ = prefix_.dir() + "/password.txt";
    // The password file ends in a newline, and extraction with it still succeeds, so the line is
    // taken without the newline.
    prefix_.WriteHostFile(password_file_, std::string(kPassword) + "\n");
  }

  // Packs an archive file as "Encrypt As *.exe" does: header file first,
  // the archive with its tail scrambled second, after the extractor.
  void PackArchive(const std::string& archive, const std::string& exe,
                   const std::string& password = kPassword) {
    // The header file carries the description; the dialog test later finds "for the test" in its
    // transcript.
    const std::string header = securefolder::WriteSfxHeaderFile(password, "for the test");
    ASSERT_FALSE(header.empty());
    // The archive file is scrambled in place. TheArchiveInsideIsAnOrdinaryZipOnceItsTailIsRestored
    // undoes this with the same password.
    ASSERT_TRUE(securefolder::ScrambleArchiveTail(archive, password));
    securefolder::SfxBuilder builder;
    ASSERT_TRUE(builder.AddFile(header));
    ASSERT_TRUE(builder.AddFile(archive));
    // Build writes the extractor, then the two files in the order added, then their table.
    ASSERT_EQ(builder.Build(kStub, exe), securefolder::kSfxBuilt);
  }

  void PackFolder(const std::string& folder, const std::string& exe) {
    const std::string archive = platform::GetTempFileName(platform::GetTempPath(), "kst", 0);
    platform::ZipFolderOptions options;
    // With keep_folders, every folder gets its own entry, empty ones included; the first test
    // counts them.
    options.keep_folders = true;
    // The folder is zipped at deflate level 8.
    ASSERT_TRUE(platform::WriteZipFolder(folder, archive, 8, options));
    PackArchive(archive, exe);
  }

  void PackEntries(const std::vector<platform::ZipEntry>& entries, const std::string& exe) {
    // Entries are written exactly as given, so names such as "../escaped.txt" reach the archive
    // unchanged.
    const std::string archive = "C:\\crafted.zip";
    ASSERT_TRUE(platform::WriteZipArchive(archive, entries, 8));
    PackArchive(archive, exe);
  }

  ToolResult Kgcab(std::vector<std::string> args,
                   const std::map<std::string, std::string>& env = {}) {
    // The extractor's path is prepended, so callers pass only its options; it runs in the prefix
    // folder with the optional environment.
    args.insert(args.begin(), prefix_.Host(kStub));
    return RunTool(args, prefix_.dir(), env);
  }

  testing::TempPrefix prefix_;
  std::string password_file_;
};

TEST_F(KgcabTest, GivesBackEveryFileAndFolderByteForByte) {
  prefix_.Put("C:\\Src\\Report 2024.doc", "quarterly numbers");
  prefix_.Put("C:\\Src\\Grüße\\Über uns – Ärger.txt", "umlauts and a dash");
  prefix_.Put("C:\\Src\\zero.txt", "");
  fs::create_directories(prefix_.Host("C:\\Src\\empty folder"));
  fs::create_directories(prefix_.Host("C:\\Src\\nested\\deeper\\empty"));
  {
    // 100 MB of bytes that deflate cannot shrink much.
    std::ofstream big(prefix_.Host("C:\\Src\\big.bin"), std::ios::binary);
    std::vector<uint64_t> block(1 << 16);
    // Each word comes from an xorshift step with shifts 13, 7 and 17.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    // 200 blocks of 65,536 eight-byte words give 104,857,600 bytes, checked below.
    for (int i = 0; i < 200; ++i) {
      for (uint64_t& word : block) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        word = state;
      }
      big.write(reinterpret_cast<const char*>(block.data()), block.size() * sizeof(uint64_t));
    }
  }
  ASSERT_EQ(fs::file_size(prefix_.Host("C:\\Src\\big.bin")), 104'857'600u);
  PackFolder("C:\\Src", "C:\\Share\\packed.exe");

  const ToolResult run =
      Kgcab({"--password-file", password_file_, "--to", "C:\\Restored", "C:\\Share\\packed.exe"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // 4 files (the report, the umlaut text, the empty zero.txt, big.bin) and 5 folders (Grüße, empty
  // folder, nested, nested\deeper, nested\deeper\empty).
  EXPECT_NE(run.output.find("Extracted 4 files and 5 folders"), std::string::npos) << run.output;
  // Whole trees are compared, folders and contents alike, so an empty file or folder that is
  // missing fails here.
  EXPECT_EQ(testing::HostTree(prefix_.Host("C:\\Restored")),
            testing::HostTree(prefix_.Host("C:\\Src")));
}

TEST_F(KgcabTest, TheExecutableExtractsItselfBesideItself) {
  prefix_.Put("C:\\Src\\letter.txt", "dear recipient");
  PackFolder("C:\\Src", "C:\\Share\\packed.exe");
  // Without --to, the packed executable extracts into its own folder, C:\Share.
  const ToolResult run = RunTool(
      {prefix_.Host("C:\\Share\\packed.exe"), "--password-file", password_file_}, prefix_.dir());
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(prefix_.Get("C:\\Share\\letter.txt"), "dear recipient");
}

TEST_F(KgcabTest, AWrongPasswordWritesNothing) {
  prefix_.Put("C:\\Src\\letter.txt", "secret");
  PackFolder("C:\\Src", "C:\\Share\\packed.exe");
  // The password file changes only after packing, so the archive uses the right password and the
  // extraction gets the wrong one.
  prefix_.WriteHostFile(password_file_, "correct horse 8\n");
  const ToolResult run =
      Kgcab({"--password-file", password_file_, "--to", "C:\\Restored", "C:\\Share\\packed.exe"});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("nothing was extracted"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(prefix_.Host("C:\\Restored")));
  // The share must hold only packed.exe afterwards, with no partial output beside it.
  EXPECT_EQ(
      testing::HostTree(prefix_.Host("C:\\Share")),
      (std::map<std::string, std::string>{{"packed.exe", prefix_.Get("C:\\Share\\packed.exe")}}));
}

TEST_F(KgcabTest, DamagedAndForeignFilesAreToldApartAndNothingIsWritten) {
  prefix_.Put("C:\\Src\\letter.txt", "secret");
  PackFolder("C:\\Src", "C:\\Share\\packed.exe");
  const std::string whole = prefix_.Get("C:\\Share\\packed.exe");
  std::string wrong_count = whole;
  // The count sits 14 bytes from the end; 9 claims more pieces than the file holds.
  wrong_count[whole.size() - 14] = 9;
  struct Case {
    const char* what;
    std::string bytes;  // empty: the bare extractor itself
    const char* says;
  };
  // All four exit with 2. Only a count that does not fit says "is damaged"; no file, a cut-off
  // marker or a foreign file all read as holding no packed files.
  const Case cases[] = {
      {"bare extractor", "", "holds no packed files"},
      {"cut short", whole.substr(0, whole.size() - 1000), "holds no packed files"},
      {"foreign file", "MZ just some other program", "holds no packed files"},
      {"table damaged", wrong_count, "is damaged"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--password-file", password_file_, "--to", "C:\\Restored"};
    // With no file argument the extractor examines itself, which holds nothing packed.
    if (!c.bytes.empty()) {
      prefix_.Put("C:\\Share\\damaged.exe", c.bytes);
      args.push_back("C:\\Share\\damaged.exe");
    }
    const ToolResult run = Kgcab(args);
    EXPECT_EQ(run.exit_code, 2) << c.what << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.what << "\n" << run.output;
    // The output must be exactly one line.
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_FALSE(fs::exists(prefix_.Host("C:\\Restored"))) << c.what;
  }
}

TEST_F(KgcabTest, ADamagedEntryIsReportedAndLeftOut) {
  // 4000 xorshift bytes (shifts 13, 17, 5) barely compress, so the middle of bad.txt's data lies
  // well inside its entry.
  std::string noise(4000, '\0');
  uint32_t state = 2463534242u;
  for (char& c : noise) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    c = static_cast<char>(state);
  }
  // good.txt comes first, so damage in the second entry must leave the first one extractable.
  PackEntries({{"good.txt", "fine"}, {"bad.txt", noise}}, "C:\\Share\\packed.exe");
  std::string bytes = prefix_.Get("C:\\Share\\packed.exe");
  // The second entry's deflated data lies before the central directory;
  // change a byte in the middle of the archive piece.
  const std::vector<securefolder::SfxPiece> pieces = PiecesOf(bytes);
  ASSERT_EQ(pieces.size(), 2u);
  // The local header of bad.txt: sizes at 18, name and extra lengths at 26
  // and 28, its data after them.
  const size_t header = bytes.find("bad.txt", pieces[1].offset) - 30;
  ASSERT_EQ(bytes.compare(header, 4, "PK\x03\x04"), 0);
  // ZIP stores its fields little-endian, low byte first.
  const auto u16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8);
  };
  // For "bad.txt" the name length is 7, so with extra length E the data starts at header + 37 + E.
  const size_t data = header + 30 + u16(header + 26) + u16(header + 28);
  // Halfway into the compressed data; for about 4000 compressed bytes that is about 2000 bytes
  // past its start.
  const size_t bad_at = data + u16(header + 18) / 2;
  // XOR with 0x55 changes four bits of one byte, enough to break that entry's data.
  bytes[bad_at] = static_cast<char>(bytes[bad_at] ^ 0x55);
  prefix_.Put("C:\\Share\\packed.exe", bytes);
  const ToolResult run =
      Kgcab({"--password-file", password_file_, "--to", "C:\\Restored", "C:\\Share\\packed.exe"});
  // A failed entry gives exit code 1 and is named in the output; good.txt is still restored.
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("failed bad.txt"), std::string::npos) << run.output;
  EXPECT_EQ(testing::HostTree(prefix_.Host("C:\\Restored")),
            (std::map<std::string, std::string>{{"good.txt", "fine"}}));
}

TEST_F(KgcabTest, NamesThatClimbOutOfTheFolderAreRefused) {
  // Three kinds of escape: a leading parent step, a climb through a subfolder, and an absolute
  // path. Only inner/ok.txt is inside.
  PackEntries({{"../escaped.txt", "out"},
               {"inner/../../escaped2.txt", "out"},
               {"/abs.txt", "out"},
               {"inner/ok.txt", "in"}},
              "C:\\Share\\packed.exe");
  const ToolResult run = Kgcab(
      {"--password-file", password_file_, "--to", "C:\\Box\\Restored", "C:\\Share\\packed.exe"});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("refused ../escaped.txt"), std::string::npos) << run.output;
  // Box holds only Restored with inner/ok.txt, and nothing was written to the drive root.
  EXPECT_EQ(testing::HostTree(prefix_.Host("C:\\Box")),
            (std::map<std::string, std::string>{
                {"Restored/", ""}, {"Restored/inner/", ""}, {"Restored/inner/ok.txt", "in"}}));
  EXPECT_FALSE(fs::exists(prefix_.Host("C:\\escaped.txt")));
  EXPECT_FALSE(fs::exists(prefix_.Host("C:\\abs.txt")));
}

TEST_F(KgcabTest, ExistingFilesAreKeptUnlessReplacingWasAskedFor) {
  prefix_.Put("C:\\Src\\a.txt", "packed a");
  PackFolder("C:\\Src", "C:\\Share\\packed.exe");
  // Written after packing, so the target already holds a different a.txt.
  prefix_.Put("C:\\Restored\\a.txt", "changed since");
  const std::vector<std::string> args = {"--password-file", password_file_, "--to", "C:\\Restored",
                                         "C:\\Share\\packed.exe"};
  const ToolResult kept = Kgcab(args);
  // By default the existing file is kept and counted in the message, and the exit code is 1.
  EXPECT_EQ(kept.exit_code, 1) << kept.output;
  EXPECT_NE(kept.output.find("1 existing kept"), std::string::npos) << kept.output;
  EXPECT_EQ(prefix_.Get("C:\\Restored\\a.txt"), "changed since");
  std::vector<std::string> overwrite = args;
  // --overwrite replaces the file, and the run then exits with 0.
  overwrite.insert(overwrite.begin(), "--overwrite");
  EXPECT_EQ(Kgcab(overwrite).exit_code, 0);
  EXPECT_EQ(prefix_.Get("C:\\Restored\\a.txt"), "packed a");
}

TEST_F(KgcabTest, WithoutATerminalTheDialogsAsk) {
  prefix_.Put("C:\\Src\\a.txt", "via the dialog");
  PackFolder("C:\\Src", "C:\\Share\\packed.exe");
  const std::string script = prefix_.dir() + "/script.txt";
  const std::string transcript = prefix_.dir() + "/transcript.jsonl";
  // These variables switch the extractor to scripted dialogs: answers come from script, and every
  // shown dialog is logged to transcript.
  const std::map<std::string, std::string> env = {{"KESTREL_UI", "scripted"},
                                                  {"KESTREL_UI_SCRIPT", script},
                                                  {"KESTREL_UI_TRANSCRIPT", transcript}};
  // The first answer is used once, with a wrong password; the second then brings the right one.
  // Both choose C:\Chosen, and boxes with the two captions are accepted every time.
  prefix_.WriteHostFile(script,
                        "dialog:kgcab => IDOK edit=\"wrong guess\" edit=C:\\Chosen times=1\n"
                        "dialog:kgcab => IDOK edit=\"correct horse 7\" edit=C:\\Chosen\n"
                        "caption:\"Kestrel Self-Extractor\" => IDOK always\n"
                        "caption:\"Warning!\" => IDOK always\n");
  // With only the file path given, password and target come from the dialogs.
  const ToolResult run = Kgcab({"C:\\Share\\packed.exe"}, env);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(prefix_.Get("C:\\Chosen\\a.txt"), "via the dialog");
  const std::string shown = ReadHostFile(transcript);
  EXPECT_NE(shown.find("for the test"), std::string::npos) << "the description is shown";
  EXPECT_NE(shown.find("The password is incorrect!"), std::string::npos) << shown;
  // The transcript is JSON lines, so the backslash in the path appears doubled.
  EXPECT_NE(shown.find("Extracted 1 file and 0 folders to C:\\\\Chosen."), std::string::npos)
      << shown;
}

// What the check does by hand: the archive cut out of the
// executable, its tail restored, is a plain ZIP archive for any tool.
TEST_F(KgcabTest, TheArchiveInsideIsAnOrdinaryZipOnceItsTailIsRestored) {
  prefix_.Put("C:\\Src\\Top.txt", "top");
  prefix_.Put("C:\\Src\\sub dir\\Ünïcode.txt", "deep");
  PackFolder("C:\\Src", "C:\\Share\\packed.exe");
  const std::string exe = prefix_.Get("C:\\Share\\packed.exe");
  EXPECT_EQ(exe.substr(exe.size() - 10), "!QXRN_SFX!");
  const std::vector<securefolder::SfxPiece> pieces = PiecesOf(exe);
  ASSERT_EQ(pieces.size(), 2u);
  const std::string header = exe.substr(pieces[0].offset, pieces[0].length);
  EXPECT_EQ(header.substr(0, 8), std::string("\x14\x02\0\0\x06\x1a\0\0", 8));
  std::string archive = exe.substr(pieces[1].offset, pieces[1].length);
  // The scrambled length depends only on the archive's size. Applying ScrambleTailBytes again with
  // the same password restores the original bytes, as the unzip check shows.
  const size_t tail = securefolder::ScrambledTailLength(archive.size());
  securefolder::ScrambleTailBytes(kPassword, archive.data() + archive.size() - tail, tail);
  const std::string zip = prefix_.dir() + "/cut.zip";
  prefix_.WriteHostFile(zip, archive);
  // unzip -t checks every entry's data, and -Z1 lists the names one per line.
  const ToolResult tested = RunTool({"/usr/bin/unzip", "-t", zip}, prefix_.dir());
  EXPECT_EQ(tested.exit_code, 0) << tested.output;
  const ToolResult listed = RunTool({"/usr/bin/unzip", "-Z1", zip}, prefix_.dir());
  // "sub dir/" appears as its own entry because of keep_folders, and non-ASCII names come through
  // unchanged.
  EXPECT_EQ(listed.output, "Top.txt\nsub dir/\nsub dir/Ünïcode.txt\n");
}

}  // namespace
}  // namespace kst::kgcab
