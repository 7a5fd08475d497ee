// The walks over the Secure Folder: what the encryption pass leaves alone,
// what decryption asks, and what a walk refuses to touch.
#include "securefolder/tree_walk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "securefolder/vxf_file.h"
#include "securefolder/vxf_header.h"
#include "tests/securefolder/secure_folder_fixture.h"
#include "tests/support/running_program.h"

namespace kst::securefolder {
namespace {

using testing::kPassword;
using testing::kSecureFolder;
using testing::kUser;

class TreeWalkTest : public testing::SecureFolderTest {
 protected:
  // Each context points at the fixture's opened_ and skips_, so the walks in one test share a
  // single skip log and opened-files list.
  WalkContext Context() {
    WalkContext context;
    context.credentials.user = kUser;
    context.credentials.password = kPassword;
    context.secure_folder = kSecureFolder;
    context.opened = &opened_;
    context.skips = &skips_;
    return context;
  }
  void Encrypt(const std::string& path) {
    // Writes path + ".vxf" with this user's key and header and leaves the plain file in place;
    // tests then overwrite or remove it.
    ASSERT_EQ(EncryptFile(path, path + ".vxf", DeriveFileKey(kUser, kPassword),
                          BuildHeader(kUser, kPassword)),
              kVxfOk);
  }
  std::string Decrypted(const std::string& vxf) {
    // Decrypts into a ".check" file beside the .vxf, so the .vxf stays. A failure returns text
    // that matches no expected content.
    const std::string out = vxf + ".check";
    if (DecryptFile(vxf, out, DeriveFileKey(kUser, kPassword), BuildHeader(kUser, kPassword),
                    true) != kVxfOk)
      return "<does not open>";
    return Get(out);
  }
  OpenedFiles opened_;
  SkipLog skips_;
};

TEST_F(TreeWalkTest, ThePassEncryptsPlainFilesAndLeavesTheExcludedOnesAlone) {
  const struct {
    const char* name;
    bool encrypted;
  } cases[] = {
      {"report.doc", true},
      {"sub\\deeper\\photo.jpg", true},
      {"~$report.doc", false},                       // an editor's temporary
      {"Desktop.INI", false},
      {"sub\\FOLDER.HTT", false},
      {"old.vxf", false},                            // already a .vxf by name
      {".~kst0123456789abcdef.tmp", false},          // another writer's work
      {"opened.txt", false},                         // opened by the user
  };
  // Each file's content names it, so a decrypted file can be told from its neighbours.
  for (const auto& c : cases) Put(In(c.name), std::string("content of ") + c.name);
  // This file starts with "VXF" and a zero byte but lacks the .vxf name, and the pass must leave
  // it plain.
  Put(In("magic.bin"), std::string("VXF\0", 4) + std::string(200, 'x'));
  Put("C:\\Kestrel\\ss_data\\data.bin", "auxiliary");
  // The file is registered in upper case while it is named "opened.txt", so the opened-files match
  // ignores case.
  opened_.Add(In("OPENED.TXT"));

  ASSERT_TRUE(WalkTree(kSecureFolder, true, Context()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An encrypted case loses its plain file and gains a .vxf that decrypts to the same content.
    // An excluded case keeps its plain file and gets no .vxf.
    EXPECT_EQ(Exists(In(c.name)), !c.encrypted);
    EXPECT_EQ(Exists(In(std::string(c.name) + ".vxf")), c.encrypted);
    if (c.encrypted) {
      EXPECT_EQ(Decrypted(In(std::string(c.name) + ".vxf")), std::string("content of ") + c.name);
    }
  }
  EXPECT_TRUE(Exists(In("magic.bin")));
  EXPECT_FALSE(Exists(In("magic.bin.vxf")));
  // Beside the folder, so no pass of it ever reaches there.
  EXPECT_TRUE(Exists("C:\\Kestrel\\ss_data\\data.bin"));
}

TEST_F(TreeWalkTest, AFileAnotherProgramHoldsStaysPlainUntilItLetsGo) {
  Put(In("held.txt"), "being written");
  testing::HeldOpen program(prefix_->Host(In("held.txt")));
  // The test waits up to 10 s until the hold is visible, so the first walk surely meets a file in
  // use.
  ASSERT_TRUE(testing::WaitFor([&] { return platform::IsFileInUse(In("held.txt")); }, 10'000));
  WalkTree(kSecureFolder, true, Context());
  EXPECT_EQ(Get(In("held.txt")), "being written");
  EXPECT_FALSE(Exists(In("held.txt.vxf")));
  program.Release();
  // A later pass encrypts the released file; no separate retry is needed.
  WalkTree(kSecureFolder, true, Context());
  EXPECT_FALSE(Exists(In("held.txt")));
  EXPECT_EQ(Decrypted(In("held.txt.vxf")), "being written");
}

TEST_F(TreeWalkTest, LinksOddNamesAndLongPathsAreSkippedAndLoggedOnce) {
  namespace fs = std::filesystem;
  Put("C:\\outside\\victim.txt", "not part of the tree");
  Put(In("keep.txt"), "x");
  const std::string host = prefix_->Host(kSecureFolder);
  // Both links lie inside the folder and point outside it; nothing behind them may be encrypted.
  fs::create_directory_symlink(prefix_->Host("C:\\outside"), host + "/linked folder");
  fs::create_symlink(prefix_->Host("C:\\outside\\victim.txt"), host + "/linked.txt");
  prefix_->WriteHostFile(host + "/bad\xff name.txt", "latin-1 name");
  // Two 120-character levels below the folder make the path too long.
  const std::string deep = std::string(kSecureFolder) + "\\" + std::string(120, 'd') + "\\" +
                           std::string(120, 'e');
  Put(deep + "\\long.txt", "too far down");

  WalkTree(kSecureFolder, true, Context());
  // A second walk meets the same skipped entries again, with the same skips_.
  WalkTree(kSecureFolder, true, Context());
  EXPECT_EQ(Get("C:\\outside\\victim.txt"), "not part of the tree");
  EXPECT_FALSE(Exists("C:\\outside\\victim.txt.vxf"));
  EXPECT_EQ(testing::ReadHostFile(host + "/bad\xff name.txt"), "latin-1 name");
  EXPECT_TRUE(Exists(deep + "\\long.txt"));
  EXPECT_TRUE(Exists(In("keep.txt.vxf")));
  const std::string log = Log();
  // Each reason must be logged at least once.
  for (const char* why : {"is a link", "name is not UTF-8", "path is too long"}) {
    const size_t first = log.find(why);
    EXPECT_NE(first, std::string::npos) << why << "\n" << log;
  }
  // Every pass meets them again; the log says it once.
  EXPECT_EQ(log.find("linked.txt]: is a link", log.find("linked.txt]: is a link") + 1),
            std::string::npos)
      << log;
}

TEST_F(TreeWalkTest, ABareDriveRootIsRefused) {
  Put("C:\\loose.txt", "never encrypted");
  // A trailing backslash, no backslash and a doubled one are all refused.
  for (const char* root : {"C:\\", "C:", "C:\\\\"}) {
    SCOPED_TRACE(root);
    EXPECT_FALSE(WalkTree(root, true, Context()));
  }
  EXPECT_EQ(Get("C:\\loose.txt"), "never encrypted");
  // The refusal is logged as a system error naming C:\.
  EXPECT_NE(Log().find("SYSTEM ERROR: [C:\\]"), std::string::npos) << Log();
}

TEST_F(TreeWalkTest, DecryptingAsksBeforeReplacingOnlyOutsideTheFolder) {
  // Inside: an older plain copy is replaced without a question, the .vxf stays.
  Put(In("in.txt"), "inside content");
  Encrypt(In("in.txt"));
  Put(In("in.txt"), "stale");
  std::string out;
  // Inside the folder the stale plain copy is replaced with no question asked, and the .vxf is
  // kept.
  EXPECT_TRUE(DecryptOneFile(In("in.txt.vxf"), &out, true, Context()));
  EXPECT_EQ(out, In("in.txt"));
  EXPECT_EQ(Get(out), "inside content");
  EXPECT_TRUE(Exists(In("in.txt.vxf")));
  EXPECT_FALSE(Shown("already contains"));

  // Outside: the user is asked; No keeps both, Yes replaces and wipes the .vxf.
  Put("C:\\docs\\out.txt", "outside content");
  Encrypt("C:\\docs\\out.txt");
  Put("C:\\docs\\out.txt", "the user's newer copy");
  // Two "already contains a file named" prompts are answered in order: No, then Yes.
  Answer("text:\"already contains a file named\" => IDNO\n"
         "text:\"already contains a file named\" => IDYES\n");
  // No makes the call return false, and the user's newer copy stays.
  EXPECT_FALSE(DecryptOneFile("C:\\docs\\out.txt.vxf", &out, true, Context()));
  EXPECT_EQ(Get("C:\\docs\\out.txt"), "the user's newer copy");
  // Yes replaces the copy, and outside the folder the .vxf is then deleted.
  EXPECT_TRUE(DecryptOneFile("C:\\docs\\out.txt.vxf", &out, true, Context()));
  EXPECT_EQ(Get("C:\\docs\\out.txt"), "outside content");
  EXPECT_FALSE(Exists("C:\\docs\\out.txt.vxf"));
  EXPECT_TRUE(Shown("This folder already contains a file named \\\"out.txt\\\" !"))
      << Transcript();
}

TEST_F(TreeWalkTest, AnEmptyVxfBecomesItsPlainNameWithoutAPassword) {
  Put("C:\\docs\\empty.txt.vxf", "");
  WalkContext context = Context();
  context.credentials.password = "not the password";
  std::string out;
  // A zero-byte .vxf becomes its plain name even though the context holds a wrong password.
  EXPECT_TRUE(DecryptOneFile("C:\\docs\\empty.txt.vxf", &out, false, context));
  EXPECT_EQ(out, "C:\\docs\\empty.txt");
  EXPECT_TRUE(Exists("C:\\docs\\empty.txt"));
  EXPECT_FALSE(Exists("C:\\docs\\empty.txt.vxf"));
  // A non-empty file that is no .vxf is left alone.
  Put("C:\\docs\\fake.vxf", "not encrypted");
  // A non-empty file that is not encrypted is refused and keeps its content.
  EXPECT_FALSE(DecryptOneFile("C:\\docs\\fake.vxf", &out, false, context));
  EXPECT_EQ(Get("C:\\docs\\fake.vxf"), "not encrypted");
}

TEST_F(TreeWalkTest, DecryptingATreeKeepsPlainFilesThatAreNewerWhenAsked) {
  Put(In("edited.txt"), "first version");
  Encrypt(In("edited.txt"));
  Put(In("edited.txt"), "the user's edits");
  Put(In("only.txt"), "only sealed");
  Encrypt(In("only.txt"));
  // only.txt now exists only as a .vxf.
  std::filesystem::remove(prefix_->Host(In("only.txt")));
  WalkContext context = Context();
  // With keep_existing_plain set, a plain file already present is not overwritten by its .vxf.
  context.keep_existing_plain = true;
  WalkTree(kSecureFolder, false, context);
  EXPECT_EQ(Get(In("edited.txt")), "the user's edits");
  // only.txt had no plain copy left, so the walk restores it from the .vxf.
  EXPECT_EQ(Get(In("only.txt")), "only sealed");
}

}  // namespace
}  // namespace kst::securefolder
