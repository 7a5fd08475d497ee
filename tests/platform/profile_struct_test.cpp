/*
 * Tests the struct encoding of profile values and its round trip through a file.
 * EncodeProfileStruct writes each byte as two upper-case hex digits, then one checksum byte that
 * is the sum of all bytes modulo 256. DecodeProfileStruct turns that text back into a caller
 * buffer of the exact size. WriteProfileStruct and GetProfileStruct store and read the text as an
 * ordinary profile string. A failed decode reports kErrorBadLength or kErrorInvalidData and leaves
 * the buffer untouched.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

using Bytes = std::vector<unsigned char>;

TEST(ProfileStructEncodingTest, EncodesHexPairsAndChecksum) {
  struct Case {
    Bytes bytes;
    const char* text;
  };
  const Case cases[] = {
      {{'a', 'b', 'a', 'c', 'u', 's', 0}, "616261637573006F"},
      {{1, 0, 0, 0}, "0100000001"},
      {{}, "00"},
      {{0xFF, 0xFF}, "FFFFFE"},  // the checksum wraps modulo 256
      {{0xAB, 0xCD, 0xEF}, "ABCDEF67"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EncodeProfileStruct(c.bytes.data(), c.bytes.size()), c.text);
    // Filling with 0x5A first shows that the decode overwrote every byte.
    Bytes out(c.bytes.size(), 0x5A);
    ASSERT_TRUE(DecodeProfileStruct(c.text, out.data(), out.size()));
    EXPECT_EQ(out, c.bytes);
  }
}

TEST(ProfileStructEncodingTest, AcceptsLowerCaseHex) {
  unsigned char out[3] = {};
  ASSERT_TRUE(DecodeProfileStruct("abcdef67", out, 3));
  EXPECT_EQ(out[2], 0xEF);
}

TEST(ProfileStructEncodingTest, RejectsBadTextAndLeavesTheBuffer) {
  struct Case {
    const char* text;
    size_t size;
    uint32_t error;
  };
  const Case cases[] = {
      {"0100000001", 3, kErrorBadLength},  // too long for 3 bytes
      {"0100000001", 5, kErrorBadLength},  // too short for 5 bytes
      {"", 0, kErrorBadLength},
      {"01000000010", 4, kErrorBadLength},
      {"0100000002", 4, kErrorInvalidData},  // checksum off by one
      {"0100000G01", 4, kErrorInvalidData},
      {"01 0000001", 4, kErrorInvalidData},
      {"010000000x", 4, kErrorInvalidData},  // bad checksum digit
      {"-100000001", 4, kErrorInvalidData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " as " + std::to_string(c.size));
    unsigned char buffer[8];
    std::memset(buffer, 0x5A, sizeof buffer);
    SetLastError(0);
    EXPECT_FALSE(DecodeProfileStruct(c.text, buffer, c.size));
    EXPECT_EQ(GetLastError(), c.error);
    // Every byte of the buffer, even past c.size, must still hold the fill value.
    for (unsigned char b : buffer) ASSERT_EQ(b, 0x5A);
  }
}

class ProfileStructFileTest : public ::testing::Test {
 protected:
  static constexpr char kIni[] = "C:\\Program Files\\Kestrel\\kst_sys.ini";
  // The placeholder puts a file in the Kestrel folder, so the .ini can be created there.
  void SetUp() override {
    prefix_.WriteHostFile(prefix_.Host("C:\\Program Files\\Kestrel\\placeholder"), "");
  }
  kst::testing::TempPrefix prefix_;
};

TEST_F(ProfileStructFileTest, RoundTripsThroughTheFile) {
  // The record holds 4 bytes of int and 12 of chars, 16 bytes in all, with the unused name bytes
  // zero from the initializer.
  struct Record {
    int32_t count;
    char name[12];
  };
  Record in = {-3, "abacus"};
  ASSERT_TRUE(WriteProfileStruct(kIni, "Stats", "Record", &in, sizeof in));
  Record out = {};
  // Section and key names match without case here too.
  ASSERT_TRUE(GetProfileStruct(kIni, "stats", "RECORD", &out, sizeof out));
  EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
  EXPECT_EQ(GetProfileString(kIni, "Stats", "Record", ""), EncodeProfileStruct(&in, sizeof in));

  int32_t one = 1;
  ASSERT_TRUE(WriteProfileStruct(kIni, "Stats", "One", &one, sizeof one));
  // The expected text assumes a little-endian host: 1 encodes as 01 00 00 00, and the checksum is
  // 01.
  EXPECT_EQ(GetProfileString(kIni, "Stats", "One", ""), "0100000001");
}

TEST_F(ProfileStructFileTest, ReadFailuresKeepTheBuffer) {
  prefix_.WriteHostFile(prefix_.Host(kIni),
                        "[s]\r\nint=0100000001\r\nsum=0100000002\r\nhex=ZZ00000001\r\nbare\r\n"
                        "quoted=\"0100000001\"\r\n");
  struct Case {
    const char* section;
    const char* key;
    size_t size;
    uint32_t error;
  };
  // A missing key, a missing section and a bare key all give an empty text, which fails the length
  // check. The quoted value keeps its quotes, making it 12 characters, so it too fails on length.
  const Case cases[] = {
      {"s", "int", 2, kErrorBadLength},      // stored for another size
      {"s", "missing", 4, kErrorBadLength},  // a missing key is a length error too
      {"none", "int", 4, kErrorBadLength},  {"s", "bare", 4, kErrorBadLength},
      {"s", "quoted", 4, kErrorBadLength},  // struct reads do not strip quotes
      {"s", "sum", 4, kErrorInvalidData},   {"s", "hex", 4, kErrorInvalidData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The sentinel shows that no failed read wrote into the caller's buffer.
    uint32_t value = 0xDEADBEEF;
    SetLastError(0);
    EXPECT_FALSE(GetProfileStruct(kIni, c.section, c.key, &value, c.size));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(value, 0xDEADBEEFu);
  }
  uint32_t value = 0xDEADBEEF;
  // A missing file is reported as a length error as well, not as file-not-found.
  EXPECT_FALSE(GetProfileStruct("C:\\Program Files\\Kestrel\\none.ini", "s", "int", &value, 4));
  EXPECT_EQ(GetLastError(), kErrorBadLength);
  EXPECT_EQ(value, 0xDEADBEEFu);
}

}  // namespace
}  // namespace kst::platform
