// The login record's secrets, the password number, and the used-password
// store: what a login accepts, and that every earlier password stays
// reachable whatever moment a password change was cut off at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/login_record.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "securefolder/login_check.h"
#include "securefolder/used_password_store.h"
#include "securefolder/vxf_file.h"
#include "securefolder/vxf_header.h"
#include "tests/core/installed_app_fixture.h"

namespace kst::securefolder {
namespace {

using testing::ReadHostFile;

class UserStoreTest : public testing::InstalledAppTest {
 protected:
  core::LoginRecord Record(const char* user, const char* password) {
    core::LoginRecord record{};
    core::SetRecordText(record.user_name, user);
    SealPassword(&record, password);
    return record;
  }
  std::string Store() const { return StoreFolder() + kStoreFileName; }
  std::string Pending() const { return StoreFolder() + kPendingStoreFileName; }
  bool Exists(const std::string& path) const { return prefix_->Exists(path); }
  // A .vxf of `text` written under `password` while "pwn" is `number`.
  void Seal(const std::string& path, const char* password, uint32_t number,
            const std::string& text = "kept safe") {
    const uint32_t saved = CurrentPasswordNumber();
    SetPasswordNumber(number);
    prefix_->Put(path + ".plain", text);
    ASSERT_EQ(EncryptFile(path + ".plain", path, DeriveFileKey("alice1", password),
                          BuildHeader("alice1", password)),
              kVxfOk);
    SetPasswordNumber(saved);
  }
  bool Opens(const std::string& path, const char* current) {
    return FindUsedPassword("alice1", current, path, path + ".out") &&
           prefix_->Get(path + ".out") == "kept safe";
  }
};

TEST_F(UserStoreTest, ARecordAcceptsOnlyItsExactPair) {
  const core::LoginRecord record = Record("alice1", "abcde-tail");
  const struct {
    const char* user;
    const char* password;
    bool accepted;
  } cases[] = {
      {"alice1", "abcde-tail", true},
      {"ALICE1", "abcde-tail", false},  // names differing in case are other users
      {"alice1", "abcde-TAIL", false},  // the same first five, another tail
      {"alice1", "abcdX-tail", false},  // the same tail, another start
      {"alice1", "abcd", false},        // too short for the check
      {"", "abcde-tail", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password);
    EXPECT_EQ(RecordAccepts(record, c.user, c.password), c.accepted);
  }
  // A five-character password (a record written elsewhere) has an empty tail.
  EXPECT_TRUE(RecordAccepts(Record("bob123", "12345"), "bob123", "12345"));
}

TEST_F(UserStoreTest, AFailedCheckLeavesTheCallersRecordAlone) {
  core::LoginRecord stored = Record("alice1", "secret1");
  core::SetRecordText(stored.secure_folder_path, "C:\\Kestrel\\Secure Folder");
  ASSERT_TRUE(core::SaveLoginRecord(stored));
  core::LoginRecord mine = stored;
  core::SetRecordText(mine.remembered_user_name, "unsaved");
  EXPECT_FALSE(CheckLogin("alice1", "secret2", &mine));
  EXPECT_EQ(core::RecordText(mine.remembered_user_name), "unsaved");
  EXPECT_TRUE(CheckLogin("alice1", "secret1", &mine));
  EXPECT_EQ(core::RecordText(mine.secure_folder_path), "C:\\Kestrel\\Secure Folder");

  // A damaged record fails every login.
  ASSERT_TRUE(platform::WriteProfileString(core::SettingsIniPath(), core::kSettingsSection,
                                           core::setting::kLoginRecord, "0011FF"));
  EXPECT_FALSE(CheckLogin("alice1", "secret1"));
}

TEST_F(UserStoreTest, PasswordNumbersWrapAfter999) {
  EXPECT_EQ(CurrentPasswordNumber(), 0u);
  EXPECT_EQ(NextPasswordNumber(998), 999u);
  EXPECT_EQ(NextPasswordNumber(999), 0u);
  ASSERT_TRUE(SetPasswordNumber(999));
  EXPECT_EQ(CurrentPasswordNumber(), 999u);
}

TEST_F(UserStoreTest, HistoryKeepsEveryPasswordAsTyped) {
  PasswordHistory history;
  history.current = 7;
  history.passwords = {{0, "plain1"}, {3, " leading"}, {5, "trailing "}, {6, "\"quoted\""}};
  const PasswordHistory back = PasswordHistory::Parse(history.Serialize());
  EXPECT_EQ(back.current, history.current);
  EXPECT_EQ(back.passwords, history.passwords);
  EXPECT_TRUE(PasswordHistory::Parse("[USER]\r\nCUR=x\r\n").passwords.empty());
  EXPECT_FALSE(PasswordHistory::Parse("[USER]\r\nCUR=x\r\n").current.has_value());
}

// The steps of a change as the password change runs them.
void Change(const char* old_password, const char* new_password) {
  const uint32_t number = NextPasswordNumber(CurrentPasswordNumber());
  ASSERT_TRUE(PreparePasswordChange("alice1", old_password, new_password, number));
  SetPasswordNumber(number);
  ASSERT_TRUE(CompletePasswordChange());
}

TEST_F(UserStoreTest, FilesOfEveryEarlierPasswordOpenAfterTwoChanges) {
  Seal("C:\\first.vxf", "secret1", 0);
  Change("secret1", "secret2");
  Seal("C:\\second.vxf", "secret2", 1);
  Change("secret2", "secret3");
  EXPECT_EQ(CurrentPasswordNumber(), 2u);
  EXPECT_TRUE(Opens("C:\\first.vxf", "secret3"));
  EXPECT_TRUE(Opens("C:\\second.vxf", "secret3"));
  EXPECT_FALSE(Exists(Pending()));
  // The store opens only with the current password.
  PasswordHistory history;
  EXPECT_EQ(ReadPasswordStore(Store(), "alice1", "secret2", &history), StoreState::kUnreadable);
  // A number the store never filed finds nothing.
  Seal("C:\\stray.vxf", "secret1", 9);
  EXPECT_FALSE(Opens("C:\\stray.vxf", "secret3"));
}

TEST_F(UserStoreTest, AChangeCutOffIsUndoneOrFinishedByTheNextLogin) {
  Seal("C:\\first.vxf", "secret1", 0);
  Change("secret1", "secret2");
  ASSERT_EQ(CurrentPasswordNumber(), 1u);

  // Cut off before the record took the new password: the old one stays in force.
  ASSERT_TRUE(PreparePasswordChange("alice1", "secret2", "secret3", 2));
  RecoverPasswordStore("alice1", "secret2");
  EXPECT_FALSE(Exists(Pending()));
  EXPECT_EQ(CurrentPasswordNumber(), 1u);
  EXPECT_TRUE(Opens("C:\\first.vxf", "secret2"));

  // Cut off after the record took it but before the number and the store did.
  ASSERT_TRUE(PreparePasswordChange("alice1", "secret2", "secret3", 2));
  Seal("C:\\second.vxf", "secret2", 1);
  RecoverPasswordStore("alice1", "secret3");
  EXPECT_EQ(CurrentPasswordNumber(), 2u);
  EXPECT_FALSE(Exists(Pending()));
  EXPECT_TRUE(Opens("C:\\first.vxf", "secret3"));
  EXPECT_TRUE(Opens("C:\\second.vxf", "secret3"));
}

TEST_F(UserStoreTest, AStoreNoPasswordOpensIsKeptAsideNotDeleted) {
  prefix_->Put(Store(), "not a store at all");
  ASSERT_TRUE(PreparePasswordChange("alice1", "secret1", "secret2", 1));
  EXPECT_EQ(prefix_->Get(StoreFolder() + kSetAsideStoreFileName), "not a store at all");
  ASSERT_TRUE(CompletePasswordChange());
  PasswordHistory history;
  ASSERT_EQ(ReadPasswordStore(Store(), "alice1", "secret2", &history), StoreState::kRead);
  EXPECT_EQ(history.passwords.at(0), "secret1");
  // A lookup never throws away a store it cannot read.
  prefix_->Put(Store(), "damaged again");
  Seal("C:\\first.vxf", "secret1", 0);
  EXPECT_FALSE(Opens("C:\\first.vxf", "secret2"));
  EXPECT_EQ(prefix_->Get(Store()), "damaged again");
}

// It holds earlier passwords in plain text: overwritten, even when read-only.
TEST_F(UserStoreTest, ThePlainCopyOfEarlierVersionsIsWiped) {
  const std::string plain = StoreFolder() + kStorePlainName;
  for (const uint32_t attributes : {platform::kAttrNormal, platform::kAttrReadOnly}) {
    SCOPED_TRACE(attributes);
    prefix_->Put(plain, "[USER]\r\nPWN0000=secret1\r\n");
    ASSERT_TRUE(platform::SetFileAttributes(plain, attributes));
    // A second name for the data, to read what the wipe left on the device.
    const std::string witness = prefix_->dir() + "/witness" + std::to_string(attributes);
    ASSERT_EQ(::link(prefix_->Host(plain).c_str(), witness.c_str()), 0);
    RecoverPasswordStore("alice1", "secret1");
    EXPECT_FALSE(Exists(plain));
    EXPECT_EQ(ReadHostFile(witness), std::string(1024, ' '));
  }
}

}  // namespace
}  // namespace kst::securefolder
