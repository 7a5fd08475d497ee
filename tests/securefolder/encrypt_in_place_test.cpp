/*
 * Exercises encrypting a plain file into a sibling .vxf and shredding the original. EncryptInPlace
 * does this for one file at a time. InPlaceEncryption does it for a lot: Add encrypts at once, but
 * shredding waits until Finish or the end of the lot's scope. The tests check the return value,
 * what is left under the plain and .vxf names, and the log text. They also check that the .vxf
 * decrypts back with the same user and password.
 */
#include "securefolder/encrypt_in_place.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "securefolder/vxf_file.h"
#include "securefolder/vxf_header.h"
#include "tests/clean/clean_fixture.h"

namespace kst::securefolder {
namespace {

using EncryptInPlaceTest = testing::CleanFixture;

TEST_F(EncryptInPlaceTest, ReplacesThePlainFileByItsVxfAndShredsIt) {
  // Hidden and read-only files must both be encrypted and shredded. The attribute value is part of
  // the file name, so the two rounds use separate files.
  for (const uint32_t attributes : {platform::kAttrHidden, platform::kAttrReadOnly}) {
    SCOPED_TRACE(attributes);
    const std::string plain = "C:\\sf\\report" + std::to_string(attributes) + ".doc";
    Write(plain, "quarterly figures");
    platform::SetFileAttributes(plain, attributes);
    const std::string witness = Witness(plain);
    EXPECT_TRUE(EncryptInPlace(plain, "alice", "pw12345"));
    EXPECT_FALSE(Exists(plain));
    // After the shred, the witness read through the host holds 1024 spaces. So the plain bytes
    // were overwritten, not only unlinked.
    EXPECT_EQ(testing::ReadHostFile(witness), std::string(1024, ' '));
    EXPECT_TRUE(IsVxfFile(plain + ".vxf"));
    // Decrypting with the key and header derived from the same user and password must give back
    // the original text.
    EXPECT_EQ(DecryptFile(plain + ".vxf", "C:\\sf\\back.doc", DeriveFileKey("alice", "pw12345"),
                          BuildHeader("alice", "pw12345"), true),
              kVxfOk);
    EXPECT_EQ(Read("C:\\sf\\back.doc"), "quarterly figures");
  }
}

// Deleted, its content would stay readable on the device with nothing to show it.
TEST_F(EncryptInPlaceTest, APlainFileThatCannotBeOverwrittenStaysUnderItsName) {
  Write("C:\\sf\\held.txt", "secret");
  Write("C:\\sf\\free.txt", "plain");
  {
    InPlaceEncryption lot("alice", "pw12345");
    EXPECT_TRUE(lot.Add("C:\\sf\\held.txt"));
    EXPECT_TRUE(lot.Add("C:\\sf\\free.txt"));
    // Someone reads it and lets others rename and delete, but not write.
    auto held = platform::File::Open("C:\\sf\\held.txt", platform::kGenericRead,
                                     platform::kShareRead | platform::kShareDelete,
                                     platform::Disposition::kOpenExisting);
    // The handle stays open until the block ends, so Finish runs while held.txt cannot be written
    // and must leave it plain. free.txt in the same lot is still shredded.
    ASSERT_NE(held, nullptr);
    lot.Finish();
  }
  EXPECT_EQ(Read("C:\\sf\\held.txt"), "secret");
  EXPECT_TRUE(IsVxfFile("C:\\sf\\held.txt.vxf"));
  EXPECT_FALSE(Exists("C:\\sf\\free.txt"));
  EXPECT_NE(testing::LogText().find("Can't overwrite file["), std::string::npos)
      << testing::LogText();
}

TEST_F(EncryptInPlaceTest, KeepsThePlainFileWhenItsVxfCannotBeWritten) {
  Write("C:\\sf\\a.txt", "only copy");
  // A folder where the .vxf should be makes the write fail. This is logged as code -2, and the
  // only copy is left untouched.
  MakeFolder("C:\\sf\\a.txt.vxf");  // a folder where the .vxf should go
  EXPECT_FALSE(EncryptInPlace("C:\\sf\\a.txt", "alice", "pw"));
  EXPECT_EQ(Read("C:\\sf\\a.txt"), "only copy");
  EXPECT_NE(testing::LogText().find("Can't encrypt file[C:\\sf\\a.txt]. code=-2"),
            std::string::npos)
      << testing::LogText();

  // A file that already starts with the VXF magic is refused with code -3 and kept as it is.
  Write("C:\\sf\\old.bin", std::string("VXF\0", 4) + std::string(300, 'q'));
  EXPECT_FALSE(EncryptInPlace("C:\\sf\\old.bin", "alice", "pw"));
  EXPECT_TRUE(Exists("C:\\sf\\old.bin"));
  EXPECT_NE(testing::LogText().find("code=-3"), std::string::npos);
}

TEST_F(EncryptInPlaceTest, EmptyFilesAreRenamedNotEncrypted) {
  Write("C:\\sf\\empty.txt", "");
  // An empty file makes the call return false, yet it is renamed to an empty .vxf rather than
  // encrypted.
  EXPECT_FALSE(EncryptInPlace("C:\\sf\\empty.txt", "alice", "pw"));
  EXPECT_FALSE(Exists("C:\\sf\\empty.txt"));
  EXPECT_EQ(Read("C:\\sf\\empty.txt.vxf"), "");

  // A .vxf of that name already there: the empty plain file just goes.
  Write("C:\\sf\\dup.txt", "");
  Write("C:\\sf\\dup.txt.vxf", "older vxf");
  // Here the existing .vxf wins: the empty plain file is deleted and the older .vxf keeps its
  // content.
  EXPECT_FALSE(EncryptInPlace("C:\\sf\\dup.txt", "alice", "pw"));
  EXPECT_FALSE(Exists("C:\\sf\\dup.txt"));
  EXPECT_EQ(Read("C:\\sf\\dup.txt.vxf"), "older vxf");

  Write("C:\\sf\\already.vxf", "");
  // An empty file whose name already ends in .vxf counts as done: the call returns true and no
  // second suffix is added.
  EXPECT_TRUE(EncryptInPlace("C:\\sf\\already.vxf", "alice", "pw"));
  EXPECT_TRUE(Exists("C:\\sf\\already.vxf"));
  EXPECT_FALSE(Exists("C:\\sf\\already.vxf.vxf"));
}

TEST_F(EncryptInPlaceTest, ALotShredsItsPlainFilesOnlyAtTheEndAndKeepsOnesChangedMeanwhile) {
  Write("C:\\sf\\a.txt", "first");
  Write("C:\\sf\\sub\\b.txt", "second");
  Write("C:\\sf\\edited.txt", "before");
  const std::string witness = Witness("C:\\sf\\a.txt");
  {
    InPlaceEncryption lot("alice", "pw12345");
    for (const char* path : {"C:\\sf\\a.txt", "C:\\sf\\sub\\b.txt", "C:\\sf\\edited.txt"})
      EXPECT_TRUE(lot.Add(path)) << path;
    // Pending bytes are the plain sizes still waiting to be shredded: first (5) + second (6) +
    // before (6) = 17.
    EXPECT_EQ(lot.pending_bytes(), 17u);
    // Until the end of the lot the plain file is the copy that is surely on the device.
    EXPECT_EQ(Read("C:\\sf\\a.txt"), "first");
    EXPECT_TRUE(IsVxfFile("C:\\sf\\a.txt.vxf"));
    // A program writes the file after it was read: what it wrote must not be shredded.
    Write("C:\\sf\\edited.txt", "after, longer");
  }
  // Leaving the block ended the lot without a call to Finish, and the files added to it have been
  // shredded by then. The exception is edited.txt, whose newer content is kept.
  EXPECT_FALSE(Exists("C:\\sf\\a.txt"));
  EXPECT_FALSE(Exists("C:\\sf\\sub\\b.txt"));
  EXPECT_EQ(testing::ReadHostFile(witness), std::string(1024, ' '));
  EXPECT_EQ(Read("C:\\sf\\edited.txt"), "after, longer");
  const Rc4Key key = DeriveFileKey("alice", "pw12345");
  const VxfHeader header = BuildHeader("alice", "pw12345");
  EXPECT_EQ(DecryptFile("C:\\sf\\sub\\b.txt.vxf", "C:\\sf\\b.back", key, header, true), kVxfOk);
  EXPECT_EQ(Read("C:\\sf\\b.back"), "second");
}

TEST_F(EncryptInPlaceTest, LeavesPlatformTemporariesAlone) {
  Write("C:\\sf\\.~kst0123456789abcdef.tmp", "another writer's half file");
  // Names of the .~kst…tmp form are neither encrypted nor touched, and the call returns false.
  EXPECT_FALSE(EncryptInPlace("C:\\sf\\.~kst0123456789abcdef.tmp", "alice", "pw"));
  EXPECT_EQ(Read("C:\\sf\\.~kst0123456789abcdef.tmp"), "another writer's half file");
  EXPECT_FALSE(Exists("C:\\sf\\.~kst0123456789abcdef.tmp.vxf"));
}

}  // namespace
}  // namespace kst::securefolder
