/*
 * Tests the settings store: integer and string settings in the [kstguard] section of kst_sys.ini,
 * whose folder is read from the machine "dir" registry value on every call. It also tests the
 * registry helpers and the setting-name table. Integers are stored as four little-endian bytes and
 * a checksum byte, in hex. A cleared setting keeps its line with a sentinel, and a cleared or
 * damaged line reads as not set with the caller's value untouched. Without "dir", every ini
 * function fails without writing.
 */
#include "core/settings_store.h"

#include <gtest/gtest.h>

#include "core/setting_names.h"
#include "platform/profile.h"
#include "tests/core/installed_app_fixture.h"

namespace kst::core {
namespace {

using platform::RegRoot;
using testing::InstalledAppTest;
using testing::kInstallDir;

using SettingsStoreTest = InstalledAppTest;

TEST_F(SettingsStoreTest, IntSettingIsAFourByteStructInTheKstguardSection) {
  // The first write creates the [kstguard] section when the ini has none.
  ASSERT_TRUE(SetIntSetting(kSettingsSection, setting::kPps, 1));
  EXPECT_NE(IniText().find("[kstguard]"), std::string::npos);
  // 1 becomes the bytes 01 00 00 00 followed by their sum mod 256, 01.
  EXPECT_NE(IniText().find("pps=0100000001"), std::string::npos) << IniText();
  int32_t value = 7;
  ASSERT_TRUE(GetIntSetting(kSettingsSection, setting::kPps, &value));
  EXPECT_EQ(value, 1);

  // A negative value round-trips, so all four bytes of the int32 are kept.
  ASSERT_TRUE(SetIntSetting(kSettingsSection, setting::kReportTime, -2));
  ASSERT_TRUE(GetIntSetting(kSettingsSection, setting::kReportTime, &value));
  EXPECT_EQ(value, -2);
}

TEST_F(SettingsStoreTest, ClearedSettingKeepsItsLineAndReadsAsNotSet) {
  ASSERT_TRUE(SetIntSetting(kSettingsSection, setting::kAutoProc, 1));
  // Clearing rewrites the value to a sentinel instead of removing the line.
  ASSERT_TRUE(ClearIntSetting(kSettingsSection, setting::kAutoProc));
  // 0x00FFFFFF little-endian, checksum 0xFF*3 mod 256.
  EXPECT_NE(IniText().find("autoproc=FFFFFF00FD"), std::string::npos) << IniText();
  int32_t value = 42;
  // The sentinel reads as not set, exactly like a missing line.
  EXPECT_FALSE(GetIntSetting(kSettingsSection, setting::kAutoProc, &value));
  EXPECT_EQ(value, 42);  // the caller's default survives
}

TEST_F(SettingsStoreTest, DamagedLinesReadAsNotSet) {
  // Each case breaks one part of the encoding: the checksum byte is missing or wrong, there is a
  // fifth value byte, a digit is not hex, or there are no digits.
  const struct {
    const char* line;
    const char* why;
  } cases[] = {
      {"stscan=01000000", "no checksum"},
      {"stscan=0100000002", "wrong checksum"},
      {"stscan=010000000001", "five bytes"},
      {"stscan=0G00000001", "not hex"},
      {"stscan=", "empty"},
  };
  for (const auto& c : cases) {
    // Each case rewrites the whole ini, so only the damaged line is present.
    prefix_->WriteHostFile(IniHostPath(), std::string("[kstguard]\n") + c.line + "\n");
    int32_t value = 9;
    EXPECT_FALSE(GetIntSetting(kSettingsSection, setting::kStScan, &value)) << c.why;
    EXPECT_EQ(value, 9) << c.why;
  }
}

TEST_F(SettingsStoreTest, DirWithOrWithoutTrailingBackslashNamesTheSameIni) {
  const std::string expected = std::string(kInstallDir) + "\\kst_sys.ini";
  // One or two trailing backslashes on dir are dropped before \kst_sys.ini is added, so all three
  // spellings give the same path.
  for (const std::string& dir : {std::string(kInstallDir), std::string(kInstallDir) + "\\",
                                 std::string(kInstallDir) + "\\\\"}) {
    ASSERT_TRUE(WriteRegString(RegRoot::kLocalMachine, kSettingsKey, setting::kDir, dir));
    EXPECT_EQ(SettingsIniPath(), expected) << dir;
  }
}

TEST_F(SettingsStoreTest, ChangedDirTakesEffectOnTheNextCall) {
  ASSERT_TRUE(SetIntSetting(kSettingsSection, setting::kCkrl, 1));
  ASSERT_TRUE(platform::CreateDirectory("C:\\Other"));
  ASSERT_TRUE(WriteRegString(RegRoot::kLocalMachine, kSettingsKey, setting::kDir, "C:\\Other"));
  int32_t value = 0;
  // The new folder has no ini yet, so the value set under the old dir is not found; the ini path
  // is not kept from earlier calls.
  EXPECT_FALSE(GetIntSetting(kSettingsSection, setting::kCkrl, &value));
  ASSERT_TRUE(SetIntSetting(kSettingsSection, setting::kCkrl, 5));
  // The next write creates kst_sys.ini in the new folder.
  EXPECT_NE(testing::ReadHostFile(prefix_->Host("C:\\Other\\kst_sys.ini")).find("ckrl="),
            std::string::npos);
}

TEST_F(SettingsStoreTest, MissingDirMakesEveryIniFunctionFailQuietly) {
  ASSERT_TRUE(SetIntSetting(kSettingsSection, setting::kPps, 1));
  ASSERT_TRUE(DeleteRegValue(RegRoot::kLocalMachine, kSettingsKey, setting::kDir));
  int32_t value = 3;
  std::string text = "x";
  EXPECT_FALSE(GetIntSetting(kSettingsSection, setting::kPps, &value));
  EXPECT_EQ(value, 3);
  EXPECT_FALSE(SetIntSetting(kSettingsSection, setting::kStClean, 1));
  EXPECT_FALSE(ClearIntSetting(kSettingsSection, setting::kPps));
  EXPECT_FALSE(SetStringSetting(kSettingsSection, setting::kBaseDir, "C:\\x"));
  EXPECT_FALSE(GetStringSetting(kSettingsSection, setting::kBaseDir, &text));
  // The refused SetIntSetting left the old ini unchanged.
  EXPECT_EQ(IniText().find("stclean"), std::string::npos);
  EXPECT_EQ(SettingsIniPath(), "");
}

TEST_F(SettingsStoreTest, StringSettings) {
  std::string text;
  // A string setting that was never written reads as not found.
  EXPECT_FALSE(GetStringSetting(kSettingsSection, setting::kBaseDir, &text));
  ASSERT_TRUE(SetStringSetting(kSettingsSection, setting::kBaseDir, "C:\\Secure Folder"));
  ASSERT_TRUE(GetStringSetting(kSettingsSection, setting::kBaseDir, &text));
  EXPECT_EQ(text, "C:\\Secure Folder");

  // An empty text is refused and leaves the stored one.
  EXPECT_FALSE(SetStringSetting(kSettingsSection, setting::kBaseDir, ""));
  ASSERT_TRUE(GetStringSetting(kSettingsSection, setting::kBaseDir, &text));
  EXPECT_EQ(text, "C:\\Secure Folder");

  // The read buffer holds 260 characters with its terminator.
  ASSERT_TRUE(SetStringSetting(kSettingsSection, setting::kBaseDir, std::string(300, 'a')));
  ASSERT_TRUE(GetStringSetting(kSettingsSection, setting::kBaseDir, &text));
  // A 300-character value is written whole but read back as kMaxStringSetting - 1 characters.
  EXPECT_EQ(text.size(), kMaxStringSetting - 1);
}

class RegistryFunctionsTest : public InstalledAppTest {};

TEST_F(RegistryFunctionsTest, MissingKeysAndValuesReadAsEmpty) {
  uint32_t number = 77;
  // A missing key and a missing value both read as the empty string.
  EXPECT_EQ(ReadRegString(RegRoot::kCurrentUser, "Software\\Nowhere", "x"), "");
  EXPECT_EQ(ReadRegString(RegRoot::kCurrentUser, kSettingsKey, "missing"), "");
  EXPECT_FALSE(ReadRegDword(RegRoot::kCurrentUser, "Software\\Nowhere", "x", &number));
  // A failed dword read leaves the output untouched.
  EXPECT_EQ(number, 77u);
}

TEST_F(RegistryFunctionsTest, WritesCreateTheKeyAndReadBack) {
  const std::string key = "Software\\Quillon\\kstguard\\deeper\\still";
  // Writing creates every missing key along the path.
  ASSERT_TRUE(WriteRegString(RegRoot::kCurrentUser, key, "s", "text"));
  ASSERT_TRUE(WriteRegDword(RegRoot::kCurrentUser, key, "d", 0xDEADBEEF));
  EXPECT_EQ(ReadRegString(RegRoot::kCurrentUser, key, "s"), "text");
  uint32_t number = 0;
  ASSERT_TRUE(ReadRegDword(RegRoot::kCurrentUser, key, "d", &number));
  EXPECT_EQ(number, 0xDEADBEEFu);
  // Each type reads only as itself.
  EXPECT_EQ(ReadRegString(RegRoot::kCurrentUser, key, "d"), "");
  EXPECT_FALSE(ReadRegDword(RegRoot::kCurrentUser, key, "s", &number));

  platform::RegKey opened;
  platform::RegValue raw;
  // The value is read back through the platform calls to see the type and bytes actually stored.
  ASSERT_EQ(platform::RegOpenKey(platform::RootKey(RegRoot::kCurrentUser), key, platform::kKeyRead,
                                 &opened),
            0u);
  ASSERT_EQ(platform::RegQueryValue(opened, "s", &raw), 0u);
  EXPECT_EQ(raw.type, platform::kRegSz);
  EXPECT_EQ(raw.data.size(), 5u);  // the terminator counts

  EXPECT_TRUE(DeleteRegValue(RegRoot::kCurrentUser, key, "s"));
  EXPECT_EQ(ReadRegString(RegRoot::kCurrentUser, key, "s"), "");
  // Deleting a value that is already gone returns false.
  EXPECT_FALSE(DeleteRegValue(RegRoot::kCurrentUser, key, "s"));
}

TEST_F(RegistryFunctionsTest, DeleteRegTreeRemovesTheSubkeyWithEverythingBelow) {
  ASSERT_TRUE(WriteRegString(RegRoot::kCurrentUser, "Software\\T\\victim\\a\\b", "v", "1"));
  ASSERT_TRUE(WriteRegString(RegRoot::kCurrentUser, "Software\\T\\victim\\c", "v", "2"));
  ASSERT_TRUE(WriteRegString(RegRoot::kCurrentUser, "Software\\T\\sibling", "v", "3"));
  // DeleteRegTree takes the parent key and the subkey name, and removes that subkey with its
  // values and every key below it.
  EXPECT_TRUE(DeleteRegTree(RegRoot::kCurrentUser, "Software\\T", "victim"));
  platform::RegKey key;
  // Opening the removed key returns a nonzero error code.
  EXPECT_NE(platform::RegOpenKey(platform::RootKey(RegRoot::kCurrentUser), "Software\\T\\victim",
                                 platform::kKeyRead, &key),
            0u);
  EXPECT_EQ(ReadRegString(RegRoot::kCurrentUser, "Software\\T\\sibling", "v"), "3");
  // A second delete finds nothing and returns false.
  EXPECT_FALSE(DeleteRegTree(RegRoot::kCurrentUser, "Software\\T", "victim"));
}

TEST_F(RegistryFunctionsTest, TakeRegStringConsumesTheValueOnce) {
  ASSERT_TRUE(
      WriteRegString(RegRoot::kCurrentUser, kSettingsKey, setting::kDelLine, "C:\\a.txt|C:\\b"));
  // TakeRegString reads the value from the current user's settings key and deletes it, so a second
  // call returns empty.
  EXPECT_EQ(TakeRegString(setting::kDelLine), "C:\\a.txt|C:\\b");
  EXPECT_EQ(TakeRegString(setting::kDelLine), "");
  EXPECT_EQ(TakeRegString("neverwritten"), "");

  // An empty value is not consumed.
  ASSERT_TRUE(WriteRegString(RegRoot::kCurrentUser, kSettingsKey, setting::kScanLine, ""));
  EXPECT_EQ(TakeRegString(setting::kScanLine), "");
  platform::RegKey key;
  platform::RegValue raw;
  ASSERT_EQ(platform::RegOpenKey(platform::RootKey(RegRoot::kCurrentUser), kSettingsKey,
                                 platform::kKeyRead, &key),
            0u);
  // A zero result shows the empty value is still present after TakeRegString.
  EXPECT_EQ(platform::RegQueryValue(key, setting::kScanLine, &raw), 0u);
}

TEST(SettingNamesTest, EveryNameIsFoundWithoutCaseAndListedOnce) {
  for (const SettingInfo& info : AllSettings()) {
    std::string upper(info.name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // FindSetting ignores case and returns a pointer into the AllSettings table. A name listed
    // twice would return its first entry, so matching &info also shows each name appears only
    // once.
    EXPECT_EQ(FindSetting(upper), &info) << info.name;
  }
  EXPECT_EQ(FindSetting("nosuchsetting"), nullptr);
  // These store kinds match where the earlier tests found values: option as a struct in the ini,
  // dir as a machine registry string, and numpwdp as a current-user dword.
  EXPECT_EQ(FindSetting("option")->store, SettingStore::kIniStruct);
  EXPECT_EQ(FindSetting("dir")->store, SettingStore::kMachineString);
  EXPECT_EQ(FindSetting("numpwdp")->store, SettingStore::kUserDword);
}

}  // namespace
}  // namespace kst::core
