/*
 * Tests how a LoginRecord is saved to and loaded from the "option" line of kst_sys.ini: its 276
 * bytes plus one checksum byte, written as hex. SampleRecord fills every field, including reserved
 * and tail bytes, starting from zero so whole-struct byte comparisons are exact. Loading yields an
 * all-zero record with six idle minutes whenever the line is missing, has the wrong size, is not
 * hex or fails its checksum. Idle minutes outside 1 to 30 also load as six.
 */
#include "core/login_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "core/setting_names.h"
#include "platform/profile.h"
#include "tests/core/installed_app_fixture.h"

namespace kst::core {
namespace {

using LoginRecordTest = testing::InstalledAppTest;

LoginRecord SampleRecord() {
  LoginRecord record;
  // Zeroing first makes padding and unset bytes zero, so memcmp over the whole struct compares
  // only meaningful data.
  std::memset(&record, 0, sizeof(record));
  SetRecordText(record.user_name, "alice");
  record.idle_minutes = 12;
  SetRecordText(record.sealed_password_tail, "sealed");
  SetRecordText(record.password_digest, "0123456789abcdef0123456789abcdef");
  record.reserved[0] = 0xA5;
  record.reserved[52] = 0x5A;
  SetRecordText(record.secure_folder_path, "C:\\Program Files\\Kestrel\\Secure Folder");
  SetRecordText(record.remembered_user_name, "bob");
  record.tail[1] = 0x77;
  return record;
}

TEST_F(LoginRecordTest, SavedRecordIsOneOptionLineOf554HexDigitsWithTheLayoutsOffsets) {
  ASSERT_TRUE(SaveLoginRecord(SampleRecord()));
  const std::string ini = IniText();
  std::smatch match;
  ASSERT_TRUE(std::regex_search(ini, match, std::regex("(^|\n)option=([0-9A-F]*)\r?\n"))) << ini;
  const std::string hex = match[2];
  // 554 hex digits are 277 bytes: the 276-byte record and one checksum byte.
  ASSERT_EQ(hex.size(), 554u);
  // Searching again past this match's "option=" shows the record is written as a single line.
  EXPECT_EQ(ini.find("option=", match.position(0) + 8), std::string::npos);

  uint8_t bytes[276];
  ASSERT_TRUE(platform::DecodeProfileStruct(hex, bytes, sizeof(bytes)));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 0)), "alice");
  // idle_minutes sits at offset 40 as a little-endian int32, so 12 is in the first byte and the
  // next three bytes are zero.
  EXPECT_EQ(bytes[40], 12);
  EXPECT_EQ(bytes[41] | bytes[42] | bytes[43], 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 44)), "sealed");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 88)), "0123456789abcdef0123456789abcdef");
  // reserved runs from offset 121 to at least 173, between the digest and the secure folder path.
  EXPECT_EQ(bytes[121], 0xA5);
  EXPECT_EQ(bytes[173], 0x5A);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 174)),
            "C:\\Program Files\\Kestrel\\Secure Folder");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 234)), "bob");
  // remembered_user_name takes 40 bytes from offset 234, so tail starts at 274 and tail[1] is the
  // final byte, 275.
  EXPECT_EQ(bytes[275], 0x77);
}

TEST_F(LoginRecordTest, RoundTripKeepsEveryByte) {
  const LoginRecord saved = SampleRecord();
  ASSERT_TRUE(SaveLoginRecord(saved));
  LoginRecord loaded;
  ASSERT_TRUE(LoadLoginRecord(&loaded));
  EXPECT_EQ(std::memcmp(&saved, &loaded, sizeof(saved)), 0);
}

TEST_F(LoginRecordTest, IdleMinutesOutsideOneToThirtyLoadAsSix) {
  const struct {
    int32_t stored;
    int32_t loaded;
  } cases[] = {{0, 6}, {1, 1}, {30, 30}, {31, 6}, {-1, 6}, {0x7FFFFFFF, 6}};
  for (const auto& c : cases) {
    LoginRecord record = SampleRecord();
    record.idle_minutes = c.stored;
    ASSERT_TRUE(SaveLoginRecord(record));
    LoginRecord loaded;
    ASSERT_TRUE(LoadLoginRecord(&loaded));
    EXPECT_EQ(loaded.idle_minutes, c.loaded) << c.stored;
  }
}

TEST_F(LoginRecordTest, MissingOrDamagedEntryLoadsAsZeroRecordWithSixMinutes) {
  // The null case writes a section holding only a pps line, so option is absent. The 4-byte entry
  // is valid hex of the wrong length.
  const char* entries[] = {
      nullptr,              // no line at all
      "option=0100000001",  // a 4-byte struct
      "option=ZZ",          // not hex
  };
  for (const char* entry : entries) {
    prefix_->WriteHostFile(IniHostPath(),
                           std::string("[kstguard]\n") + (entry ? entry : "pps=0100000001") + "\n");
    LoginRecord loaded;
    // Filling with 0xCC first shows that a failed load overwrites every byte instead of leaving
    // the caller's contents.
    std::memset(&loaded, 0xCC, sizeof(loaded));
    EXPECT_FALSE(LoadLoginRecord(&loaded));
    LoginRecord expected;
    std::memset(&expected, 0, sizeof(expected));
    expected.idle_minutes = 6;
    EXPECT_EQ(std::memcmp(&loaded, &expected, sizeof(loaded)), 0) << (entry ? entry : "none");
  }
}

TEST_F(LoginRecordTest, ChecksumFaultLoadsAsZeroRecord) {
  ASSERT_TRUE(SaveLoginRecord(SampleRecord()));
  std::string ini = IniText();
  // The first 552 digits after "option=" are the record, so the checksum's two digits start there.
  // Flipping one of them keeps the line valid hex but breaks the sum.
  const size_t at = ini.find("option=") + 7 + 552;  // the checksum pair
  ini[at] = ini[at] == '0' ? '1' : '0';
  prefix_->WriteHostFile(IniHostPath(), ini);
  LoginRecord loaded;
  EXPECT_FALSE(LoadLoginRecord(&loaded));
  EXPECT_EQ(RecordText(loaded.user_name), "");
}

TEST(LoginRecordTextTest, FieldsAreCutToFitAndReadWithoutTerminator) {
  LoginRecord record;
  std::memset(&record, 'x', sizeof(record));
  // user_name holds 40 bytes, so 100 characters are cut to 39 followed by a terminator.
  SetRecordText(record.user_name, std::string(100, 'n'));
  EXPECT_EQ(RecordText(record.user_name), std::string(39, 'n'));
  EXPECT_EQ(record.user_name[39], '\0');
  // A field without a terminator reads whole and never runs into the next one.
  std::memset(record.remembered_user_name, 'r', sizeof(record.remembered_user_name));
  // RecordText stops at the field's size, so a full 40-byte field reads as exactly 40 characters.
  EXPECT_EQ(RecordText(record.remembered_user_name), std::string(40, 'r'));
}

}  // namespace
}  // namespace kst::core
