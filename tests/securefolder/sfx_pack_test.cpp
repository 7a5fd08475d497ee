// The packing of "Encrypt As *.exe": what goes into the archive under which
// name, and that no failure leaves an archive or a header behind.
#include "securefolder/sfx_pack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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

namespace kst::securefolder {
namespace {

namespace fs = std::filesystem;

// SetUp writes fixed stub bytes at this path, so each packed executable can be checked to start
// with them.
constexpr char kStub[] = "C:\\Program Files\\Kestrel\\kgcab.exe";
constexpr char kPassword[] = "secret pass";

// A source outside the Secure Folder keeps its last component. The folder itself, matched
// regardless of case or a trailing backslash, becomes "Secure Folder". An item inside keeps its
// relative path with forward slashes. "Kestrel Secure2" only shares a prefix, and an empty folder
// path leaves the plain name.
TEST(SfxArchiveName, FollowsWhereTheSourceLies) {
  const char* const secure = "C:\\Users\\ann\\Kestrel Secure";
  const struct {
    const char* source;
    const char* secure_folder;
    const char* name;
  } cases[] = {
      {"C:\\Docs\\report.doc", secure, "report.doc"},
      {"C:\\Docs\\Photos\\", secure, "Photos"},
      {"C:\\Users\\ann\\Kestrel Secure", secure, "Secure Folder"},
      {"c:\\users\\ANN\\kestrel secure\\", secure, "Secure Folder"},
      {"C:\\Users\\ann\\Kestrel Secure\\tax\\2024.xls.vxf", secure, "tax/2024.xls.vxf"},
      // A sibling whose name only starts like the Secure Folder's.
      {"C:\\Users\\ann\\Kestrel Secure2\\a.txt", secure, "a.txt"},
      {"C:\\Docs\\report.doc", "", "report.doc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArchiveName(c.source, c.secure_folder), c.name) << c.source;
  }
}

class SfxPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_.Put(kStub, "#!stub#");
    // The temporary folder is created on the host, so Leftovers can list it even when packing put
    // nothing there.
    temp_ = prefix_.Host(platform::GetTempPath());
    fs::create_directories(temp_);
  }

  SfxPackRequest Request(std::vector<std::string> sources,
                         std::string destination = "C:\\Out\\packed.exe") {
    SfxPackRequest request;
    request.sources = std::move(sources);
    request.destination = std::move(destination);
    request.password = kPassword;
    // The header file is written anew for each request with the description "note", which Packed
    // later expects to parse back.
    request.header_file = WriteSfxHeaderFile(kPassword, "note");
    request.stub = kStub;
    return request;
  }

  // Name and content of every entry of the executable's archive ("" for a folder).
  std::map<std::string, std::string> Packed(const std::string& exe_path) {
    const std::string exe = prefix_.Get(exe_path);
    std::vector<SfxPiece> pieces;
    EXPECT_EQ(ReadSfxTable(
                  [&](uint64_t at, void* out, size_t size) {
                    if (at + size > exe.size()) return false;
                    exe.copy(static_cast<char*>(out), size, at);
                    return true;
                  },
                  exe.size(), &pieces),
              SfxTableStatus::kOk);
    std::map<std::string, std::string> entries;
    // Exactly two pieces are expected, header first and archive second. Any other count returns an
    // empty map, which fails the caller's comparison.
    if (pieces.size() != 2) return entries;
    EXPECT_EQ(ParseSfxHeader(exe.substr(pieces[0].offset, pieces[0].length))->description, "note");
    std::string archive = exe.substr(pieces[1].offset, pieces[1].length);
    const size_t tail = ScrambledTailLength(archive.size());
    // The tail was scrambled with the password at packing time; scrambling it again with the same
    // password restores the zip before it is opened.
    ScrambleTailBytes(kPassword, archive.data() + archive.size() - tail, tail);
    auto reader = platform::ZipReader::FromBytes(archive);
    EXPECT_NE(reader, nullptr);
    if (!reader) return entries;
    for (const platform::ZipEntryInfo& info : reader->Entries()) {
      // Folders map to "". Files map to their content read up to 1 MiB, or to "?" when the read
      // fails, so a failed read shows as a content mismatch.
      entries[info.name] = info.folder ? "" : reader->Read(info.name, 1 << 20).value_or("?");
    }
    return entries;
  }

  // Files the packing may have left in the temporary folder (the log,
  // which failures write to, lives there too).
  std::set<std::string> Leftovers() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp_)) {
      // The log is skipped because failures write to it; any other name counts as left behind.
      if (entry.path().filename() != "kst_log") names.insert(entry.path().filename().string());
    }
    return names;
  }

  testing::TempPrefix prefix_;
  std::string temp_;
};

TEST_F(SfxPackTest, PacksFilesAndFoldersUnderTheirNames) {
  prefix_.Put("C:\\Docs\\report.doc", "numbers");
  prefix_.Put("C:\\Docs\\Photos\\beach.jpg", "sand");
  // An empty subfolder checks that folders without files still get an entry of their own.
  fs::create_directories(prefix_.Host("C:\\Docs\\Photos\\empty"));
  const std::string secure = "C:\\Users\\ann\\Kestrel Secure";
  prefix_.Put(secure + "\\tax\\2024.xls.vxf", "ENCRYPTED BYTES");
  prefix_.Put(secure + "\\diary.txt.vxf", "MORE ENCRYPTED");

  struct Case {
    const char* what;
    std::vector<std::string> sources;
    std::map<std::string, std::string> entries;
  };
  // Folder entries end in "/". The Secure Folder's content goes in still as .vxf bytes. An item
  // inside it brings its parent entry "tax/" along.
  const Case cases[] = {
      {"a file and a folder outside",
       {"C:\\Docs\\report.doc", "C:\\Docs\\Photos\\"},
       {{"report.doc", "numbers"},
        {"Photos/", ""},
        {"Photos/beach.jpg", "sand"},
        {"Photos/empty/", ""}}},
      {"the Secure Folder itself, still encrypted",
       {secure},
       {{"Secure Folder/", ""},
        {"Secure Folder/tax/", ""},
        {"Secure Folder/tax/2024.xls.vxf", "ENCRYPTED BYTES"},
        {"Secure Folder/diary.txt.vxf", "MORE ENCRYPTED"}}},
      {"an item inside the Secure Folder",
       {secure + "\\tax\\2024.xls.vxf"},
       {{"tax/", ""}, {"tax/2024.xls.vxf", "ENCRYPTED BYTES"}}},
  };
  for (const Case& c : cases) {
    SfxPackRequest request = Request(c.sources);
    request.secure_folder = secure;
    std::vector<std::string> shown;
    SfxPackHooks hooks;
    // Every reported name is recorded, and at least one report is required.
    hooks.progress = [&](std::string_view name) { shown.emplace_back(name); };
    ASSERT_EQ(PackSfx(request, hooks).code, kSfxBuilt) << c.what;
    EXPECT_EQ(Packed("C:\\Out\\packed.exe"), c.entries) << c.what;
    EXPECT_FALSE(shown.empty()) << c.what;
    // Nothing from the run may remain in the temporary folder, the header file included.
    EXPECT_EQ(Leftovers(), std::set<std::string>{}) << c.what;
    EXPECT_TRUE(prefix_.Get("C:\\Out\\packed.exe").starts_with("#!stub#")) << c.what;
  }
}

// Whatever fails, the earlier executable stays and nothing is left behind.
TEST_F(SfxPackTest, FailuresLeaveNoArchiveOrHeader) {
  prefix_.Put("C:\\Docs\\report.doc", "numbers");
  prefix_.Put("C:\\Other\\report.doc", "other numbers");
  // A previous executable sits at the destination, and each failure must leave these bytes
  // unchanged.
  prefix_.Put("C:\\Out\\packed.exe", "the previous executable");
  struct Case {
    const char* what;
    std::function<void(SfxPackRequest&, SfxPackHooks&)> change;
    int code;
  };
  const Case cases[] = {
      {"extractor missing",
       [](SfxPackRequest& r, SfxPackHooks&) { r.stub = "C:\\Program Files\\Kestrel\\none.exe"; },
       kSfxStubNotCopied},
      {"a source is not there",
       [](SfxPackRequest& r, SfxPackHooks&) { r.sources.push_back("C:\\Docs\\gone.txt"); },
       kSfxSourceFailed},
      {"a source vanishes while the others are compressed",
       [this](SfxPackRequest& r, SfxPackHooks& h) {
         // zz.txt exists when the sources are checked. The progress hook deletes it once
         // report.doc is reported, so it is gone when the zip reaches it.
         prefix_.Put("C:\\Docs\\zz.txt", "last in the archive");
         r.sources.push_back("C:\\Docs\\zz.txt");
         h.progress = [this](std::string_view name) {
           if (name == "report.doc") fs::remove(prefix_.Host("C:\\Docs\\zz.txt"));
         };
       },
       kSfxZipFailed},
      {"two sources of one name",
       [](SfxPackRequest& r, SfxPackHooks&) { r.sources.push_back("C:\\Other\\report.doc"); },
       kSfxSameName},
      {"stopped", [](SfxPackRequest&, SfxPackHooks& h) { h.stopping = [] { return true; }; },
       kSfxStopped},
  };
  for (const Case& c : cases) {
    SfxPackRequest request = Request({"C:\\Docs\\report.doc"});
    // The header file must exist beforehand, so that its absence afterwards shows the failure path
    // removed it.
    ASSERT_TRUE(prefix_.Exists(request.header_file));
    SfxPackHooks hooks;
    // Each case changes one thing in a request that would otherwise pack.
    c.change(request, hooks);
    EXPECT_EQ(PackSfx(request, hooks).code, c.code) << c.what;
    EXPECT_EQ(prefix_.Get("C:\\Out\\packed.exe"), "the previous executable") << c.what;
    EXPECT_EQ(Leftovers(), std::set<std::string>{}) << c.what;
    // The first entry listed in C:\Out must be the old executable, not a partly written one.
    EXPECT_EQ(fs::directory_iterator(prefix_.Host("C:\\Out"))->path().filename(), "packed.exe");
  }
}

}  // namespace
}  // namespace kst::securefolder
