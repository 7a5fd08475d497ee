/*
 * Tests of .vxf sealing: the header's byte layout, how the file key is derived, round trips of
 * many sizes, and the result codes of failed encryptions and decryptions. Each test goes through
 * the fixture's Encrypt and Decrypt helpers, which build the key and header from one user and
 * password the way callers do. A fake clock is installed for every test, so the header's creation
 * time is fixed and can be compared. Decryption failures are checked for leaving the target
 * exactly as it was.
 */
#include "securefolder/vxf_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "securefolder/cipher_keys.h"
#include "securefolder/md5_hex.h"
#include "securefolder/vxf_header.h"
#include "tests/clean/clean_fixture.h"

namespace kst::securefolder {
namespace {

// SetUp installs the fake clock and TearDown removes it, so no test sees the clock another test
// left behind.
class VxfFileTest : public testing::CleanFixture {
 protected:
  void SetUp() override { platform::SetClock(&clock_); }
  void TearDown() override { platform::SetClock(nullptr); }

  int Encrypt(const std::string& source, const std::string& target, const std::string& user,
              const std::string& password) {
    return EncryptFile(source, target, DeriveFileKey(user, password), BuildHeader(user, password));
  }
  // verify defaults to true; passing false asks DecryptFile to check only the magic.
  int Decrypt(const std::string& source, const std::string& target, const std::string& user,
              const std::string& password, bool verify = true) {
    return DecryptFile(source, target, DeriveFileKey(user, password), BuildHeader(user, password),
                       verify);
  }
  // Copies the first sizeof(VxfHeader) bytes, so callers pass only sealed files that are at least
  // a header long.
  static VxfHeader HeaderOf(const std::string& bytes) {
    VxfHeader header;
    std::memcpy(&header, bytes.data(), sizeof(header));
    return header;
  }
  // Some content with every byte value.
  static std::string Content(size_t size) {
    // i * 7 mod 256 visits every byte value in each run of 256 indices because 7 is odd; adding i
    // / 251 shifts the pattern so it does not repeat every 256 bytes. For example, i = 1 gives 7,
    // and i = 251 gives (1757 + 1) & 0xFF = 222.
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return text;
  }

  platform::FakeClock clock_{1'234'567'890'000LL};
};

// Layout checked: bytes 0–3 magic, 4 version 1, 5–7 zero, 8–23 an MD5 of the password and user
// between fixed marks, 24–39 zero, 40–71 the user name and 72–103 the password's tail, each under
// its own RC4 key.
TEST_F(VxfFileTest, HeaderCarriesDigestFieldsTimeAndBuildTag) {
  const VxfHeader h = BuildHeader("alice", "secret123");
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&h);
  EXPECT_EQ(std::memcmp(raw, "VXF\0", 4), 0);
  EXPECT_EQ(raw[4], 1);
  EXPECT_EQ(raw[5] | raw[6] | raw[7], 0);
  const Md5Digest digest = Md5("::::secret123))))((((alice^^^^");
  EXPECT_EQ(std::memcmp(raw + 8, digest.data(), 16), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw) + 24, 16), std::string(16, '\0'));

  uint8_t field[32];
  std::memcpy(field, raw + 40, 32);
  Rc4(NameFieldKey()).Apply(field, 32);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 32), "alice" + std::string(27, '\0'));
  std::memcpy(field, raw + 72, 32);
  Rc4(TailFieldKey()).Apply(field, 32);
  // The tail is what follows the first five characters: "secret123" keeps "t123".
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 32), "t123" + std::string(28, '\0'));

  EXPECT_EQ(h.created, 1'234'567'890u);
  EXPECT_EQ(h.password_number, 0u);  // no settings store: pwn absent
  EXPECT_EQ(std::string(h.build_tag, 8), std::string("396\0\0\0\0\0", 8));
}

// Once a settings folder is registered, the password number is read from the settings store rather
// than left at 0.
TEST_F(VxfFileTest, HeaderTakesThePasswordNumberInForce) {
  ASSERT_TRUE(core::WriteRegString(platform::RegRoot::kLocalMachine, core::kSettingsKey,
                                   core::setting::kDir, "C:\\Kestrel"));
  MakeFolder("C:\\Kestrel");
  ASSERT_TRUE(core::SetIntSetting(core::kSettingsSection, core::setting::kPasswordNumber, 7));
  EXPECT_EQ(BuildHeader("u", "p").password_number, 7u);
}

// A 32-character name fills the field with no terminator; a 33rd character is dropped from the
// field, yet the digest and the key still see it.
TEST_F(VxfFileTest, LongNamesAreCutInTheFieldButCountInFullForDigestAndKey) {
  const std::string name32(32, 'n');
  const VxfHeader h32 = BuildHeader(name32, "pw");
  EXPECT_EQ(HeaderUserName(h32), name32);  // no terminator, still read back whole
  const VxfHeader h33 = BuildHeader(name32 + "x", "pw");
  EXPECT_EQ(std::memcmp(h32.user_field, h33.user_field, 32), 0);
  EXPECT_FALSE(SameCredentials(h32, h33));
  EXPECT_NE(DeriveFileKey(name32, "pw"), DeriveFileKey(name32 + "x", "pw"));
}

// The tail field and the digest carry the characters after the fifth, so "abcde1" and "abcde2"
// give different headers and keys.
TEST_F(VxfFileTest, PasswordsSharingTheirFirstFiveCharactersStillDiffer) {
  EXPECT_FALSE(SameCredentials(BuildHeader("u", "abcde1"), BuildHeader("u", "abcde2")));
  EXPECT_NE(DeriveFileKey("u", "abcde1"), DeriveFileKey("u", "abcde2"));
  EXPECT_TRUE(SameCredentials(BuildHeader("u", "abcde1"), BuildHeader("u", "abcde1")));
}

// The key text is user, first salt, password, second salt, zero-padded to 128 bytes. With a
// 100-character user, the user and first salt already pass 128 bytes, so the password never
// reaches the key.
TEST_F(VxfFileTest, FileKeyIsTheKeyTextCutOrPaddedTo128Bytes) {
  const std::string text = "bob" + KeySalt1() + "pw" + KeySalt2();
  ASSERT_LT(text.size(), 128u);
  Rc4Key expected{};
  std::memcpy(expected.data(), text.data(), text.size());
  EXPECT_EQ(DeriveFileKey("bob", "pw"), expected);

  const std::string long_user(100, 'u');
  const std::string long_text = long_user + KeySalt1();
  Rc4Key cut;
  std::memcpy(cut.data(), long_text.data(), 128);
  EXPECT_EQ(DeriveFileKey(long_user, "anything"), cut);
}

TEST_F(VxfFileTest, RoundTripsAcrossBlockBoundaries) {
  const Rc4Key key = DeriveFileKey("alice", "pw12345");
  // Sizes sit on either side of several boundaries and include runs long enough for the helper
  // thread.
  for (size_t size : {0, 1, 119, 120, 121, 904, 905, 1023, 1024, 1025, 5000, 65415, 65416, 65417,
                      65536, 65537, 140000,
                      // long enough for the reading and writing helper thread
                      327560, 327680, 400001, 1000000,
                      // past the helper's first and second long runs
                      1376256, 1376257, 2424833}) {
    const std::string plain = Content(size);
    Write("C:\\sf\\p.bin", plain);
    ASSERT_EQ(Encrypt("C:\\sf\\p.bin", "C:\\sf\\p.bin.vxf", "alice", "pw12345"), kVxfOk) << size;
    const std::string sealed = Read("C:\\sf\\p.bin.vxf");
    if (size == 0) {
      // The empty case also checks that decrypting a header-less empty file returns kVxfOk.
      EXPECT_TRUE(sealed.empty());  // an empty file gets no header
    } else {
      ASSERT_EQ(sealed.size(), kVxfHeaderSize + size) << size;
      EXPECT_TRUE(SameCredentials(HeaderOf(sealed), BuildHeader("alice", "pw12345")));
      std::string expected = plain;
      // A single RC4 stream runs over the whole body, so however EncryptFile splits its reads, the
      // keystream must continue across them.
      Rc4(key).Apply(expected.data(), expected.size());
      EXPECT_EQ(sealed.substr(kVxfHeaderSize), expected) << size;
    }
    ASSERT_EQ(Decrypt("C:\\sf\\p.bin.vxf", "C:\\sf\\back.bin", "alice", "pw12345"), kVxfOk);
    EXPECT_EQ(Read("C:\\sf\\back.bin"), plain) << size;
  }
}

// The magic is refused only in a source at least a header long: magic plus 200 bytes is refused,
// while magic plus 3 bytes is sealed to a header plus 7 bytes.
TEST_F(VxfFileTest, EncryptRefusesFilesThatAlreadyCarryTheMagic) {
  Write("C:\\sf\\v.bin", std::string("VXF\0", 4) + std::string(200, 'z'));
  EXPECT_EQ(Encrypt("C:\\sf\\v.bin", "C:\\sf\\v.bin.vxf", "u", "p"), kVxfWrongMagic);
  EXPECT_FALSE(Exists("C:\\sf\\v.bin.vxf"));
  // An existing target is not even opened.
  Write("C:\\sf\\v.bin.vxf", "the only encrypted copy");
  EXPECT_EQ(Encrypt("C:\\sf\\v.bin", "C:\\sf\\v.bin.vxf", "u", "p"), kVxfWrongMagic);
  EXPECT_EQ(Read("C:\\sf\\v.bin.vxf"), "the only encrypted copy");
  // Shorter than a header, the magic alone does not make a .vxf.
  Write("C:\\sf\\short.bin", std::string("VXF\0", 4) + "abc");
  EXPECT_EQ(Encrypt("C:\\sf\\short.bin", "C:\\sf\\short.bin.vxf", "u", "p"), kVxfOk);
  EXPECT_EQ(Read("C:\\sf\\short.bin.vxf").size(), kVxfHeaderSize + 7);
}

TEST_F(VxfFileTest, EncryptReportsMissingSourceAndUncreatableTarget) {
  EXPECT_EQ(Encrypt("C:\\sf\\none", "C:\\sf\\none.vxf", "u", "p"), kVxfCannotOpenSource);
  Write("C:\\sf\\a.txt", "a");
  EXPECT_EQ(Encrypt("C:\\sf\\a.txt", "C:\\nofolder\\a.txt.vxf", "u", "p"), kVxfCannotCreateTarget);
}

// Each case runs twice: once onto an existing target, which must keep "existing", and once onto an
// absent one, which must not be created.
TEST_F(VxfFileTest, DecryptFailuresWriteNothing) {
  Write("C:\\sf\\p.txt", Content(3000));
  ASSERT_EQ(Encrypt("C:\\sf\\p.txt", "C:\\sf\\good.vxf", "alice", "right"), kVxfOk);
  const std::string good = Read("C:\\sf\\good.vxf");
  std::string version2 = good;
  version2[4] = 2;
  Write("C:\\sf\\v2.vxf", version2);
  Write("C:\\sf\\foreign.vxf", Content(500));
  Write("C:\\sf\\cut.vxf", good.substr(0, 60));
  Write("C:\\sf\\tiny.vxf", "ab");

  struct Case {
    std::string source;
    std::string user;
    std::string password;
    bool verify;
    int code;
  };
  // A 60-byte cut keeps the magic but is shorter than a header and reports kVxfBadVersion. Two
  // bytes cannot hold the magic and report kVxfWrongMagic. The wrong user with the right password
  // still reports kVxfWrongPassword because whole credentials are compared.
  const Case cases[] = {
      {"C:\\sf\\missing.vxf", "alice", "right", true, kVxfCannotOpenSource},
      {"C:\\sf\\foreign.vxf", "alice", "right", true, kVxfWrongMagic},
      {"C:\\sf\\foreign.vxf", "alice", "right", false, kVxfWrongMagic},
      {"C:\\sf\\v2.vxf", "alice", "right", true, kVxfBadVersion},
      {"C:\\sf\\good.vxf", "alice", "wrong", true, kVxfWrongPassword},
      {"C:\\sf\\good.vxf", "bob", "right", true, kVxfWrongPassword},
      {"C:\\sf\\cut.vxf", "alice", "right", true, kVxfBadVersion},
      {"C:\\sf\\tiny.vxf", "alice", "right", true, kVxfWrongMagic},
  };
  for (const Case& c : cases) {
    Write("C:\\sf\\out.txt", "existing");
    EXPECT_EQ(Decrypt(c.source, "C:\\sf\\out.txt", c.user, c.password, c.verify), c.code)
        << c.source << " " << c.user << "/" << c.password;
    EXPECT_EQ(Read("C:\\sf\\out.txt"), "existing") << c.source;
    platform::DeleteFile("C:\\sf\\new.txt");
    // The code is ignored here; only the absence of the new file matters.
    Decrypt(c.source, "C:\\sf\\new.txt", c.user, c.password, c.verify);
    EXPECT_FALSE(Exists("C:\\sf\\new.txt")) << c.source;
  }
}

// With verify false, the header passed in is not compared, but the key still decides the output;
// here it is the right key, so the text comes back.
TEST_F(VxfFileTest, DecryptWithoutVerifyIgnoresVersionAndCredentials) {
  Write("C:\\sf\\p.txt", "plain text");
  ASSERT_EQ(Encrypt("C:\\sf\\p.txt", "C:\\sf\\p.vxf", "alice", "right"), kVxfOk);
  // Right key, but a header built for someone else: only the magic counts.
  EXPECT_EQ(DecryptFile("C:\\sf\\p.vxf", "C:\\sf\\q.txt", DeriveFileKey("alice", "right"),
                        BuildHeader("bob", "other"), false),
            kVxfOk);
  EXPECT_EQ(Read("C:\\sf\\q.txt"), "plain text");
}

// A read-only target does not stop decryption from replacing it.
TEST_F(VxfFileTest, DecryptReplacesAReadOnlyTarget) {
  Write("C:\\sf\\p.txt", "fresh");
  ASSERT_EQ(Encrypt("C:\\sf\\p.txt", "C:\\sf\\p.vxf", "u", "pw"), kVxfOk);
  Write("C:\\sf\\out.txt", "stale");
  platform::SetFileAttributes("C:\\sf\\out.txt", platform::kAttrReadOnly);
  EXPECT_EQ(Decrypt("C:\\sf\\p.vxf", "C:\\sf\\out.txt", "u", "pw"), kVxfOk);
  EXPECT_EQ(Read("C:\\sf\\out.txt"), "fresh");
}

// IsVxfFile needs a name ending in .vxf and the magic, both compared without regard to case.
// HasVxfMark holds for any name containing ".vxf", even a missing or empty file, and for any file
// starting with the magic, such as doc.bin.
TEST_F(VxfFileTest, RecognisesVxfFilesByNameAndMagic) {
  Write("C:\\m\\good.vxf", std::string("VXF\0", 4) + "rest");
  Write("C:\\m\\LOWER.VXF", std::string("vxf\0", 4) + "rest");
  Write("C:\\m\\x.vxf.bak", std::string("VXF\0", 4) + "rest");
  Write("C:\\m\\plain.vxf", "not a vxf at all");
  Write("C:\\m\\empty.vxf", "");
  Write("C:\\m\\a.vxf.txt", std::string("VXF\0", 4));
  Write("C:\\m\\doc.bin", std::string("VXF\0", 4) + "rest");
  Write("C:\\m\\doc.txt", "text");
  struct Case {
    std::string path;
    bool is_vxf;
    bool has_mark;
  };
  const Case cases[] = {
      {"C:\\m\\good.vxf", true, true},     {"C:\\m\\LOWER.VXF", true, true},
      {"C:\\m\\x.vxf.bak", false, true},   {"C:\\m\\plain.vxf", false, true},
      {"C:\\m\\empty.vxf", false, true},   {"C:\\m\\a.vxf.txt", false, true},
      {"C:\\m\\doc.bin", false, true},     {"C:\\m\\doc.txt", false, false},
      {"C:\\m\\missing.vxf", false, true}, {"C:\\m\\missing.txt", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsVxfFile(c.path), c.is_vxf) << c.path;
    EXPECT_EQ(HasVxfMark(c.path), c.has_mark) << c.path;
  }
}

}  // namespace
}  // namespace kst::securefolder
