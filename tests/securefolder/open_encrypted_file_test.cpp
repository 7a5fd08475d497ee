/*
 * Tests OpenEncryptedFile, which decrypts a .vxf into its plain name, against a view that records
 * dialogs and answers them from queued answers. MakeVxf leaves only C:\sf\doc.txt.vxf, encrypted
 * for a given user and password. Open calls OpenEncryptedFile with a context holding a user, a
 * password and the earlier-password lookup. Texts turns the dialogs shown into comparable strings.
 * The cases cover a direct success, batch mode, a damaged header, retry limits for own and other
 * users' files, the password dialog's fields, and an earlier password tried before asking.
 */
#include "securefolder/open_encrypted_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "securefolder/vxf_file.h"
#include "securefolder/vxf_header.h"
#include "tests/clean/clean_fixture.h"
#include "ui/message_box.h"

namespace kst::securefolder {
namespace {

class OpenEncryptedFileTest : public testing::CleanFixture {
 protected:
  // C:\sf\doc.txt.vxf, written by `user` with `password`.
  void MakeVxf(const std::string& user, const std::string& password) {
    Write("C:\\sf\\doc.txt", "the plain content");
    ASSERT_EQ(EncryptFile("C:\\sf\\doc.txt", kSource, DeriveFileKey(user, password),
                          BuildHeader(user, password)),
              kVxfOk);
    // Deleting the plain file leaves the .vxf as the only copy, so a successful open must recreate
    // kTarget.
    platform::DeleteFile("C:\\sf\\doc.txt");
  }
  bool Open(const std::string& user, const std::string& password, bool interactive = true) {
    VxfOpenContext context;
    context.user = user;
    context.password = password;
    // Tests that need the lookup assign earlier_ before calling Open.
    context.earlier_password = earlier_;
    return OpenEncryptedFile(kSource, kTarget, interactive, context);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const ui::DialogRequest& r : view_.shown) {
      // Message boxes become "caption: text" and other dialogs only their name, so expectations
      // can list both kinds in the order shown.
      texts.push_back(r.dialog == ui::kMessageBoxDialog ? r.caption + ": " + r.JoinedText()
                                                        : r.dialog);
    }
    return texts;
  }

  const std::string kSource = "C:\\sf\\doc.txt.vxf";
  const std::string kTarget = "C:\\sf\\doc.txt";
  EarlierPasswordLookup earlier_;
};

TEST_F(OpenEncryptedFileTest, RightPasswordOpensAndNormalisesTheSource) {
  MakeVxf("alice", "pw12345");
  // After a successful open, the read-only and hidden attributes must be cleared from the source.
  platform::SetFileAttributes(kSource, platform::kAttrReadOnly | platform::kAttrHidden);
  EXPECT_TRUE(Open("alice", "pw12345"));
  EXPECT_EQ(Read(kTarget), "the plain content");
  EXPECT_EQ(
      platform::GetFileAttributes(kSource) & (platform::kAttrReadOnly | platform::kAttrHidden), 0u);
  EXPECT_TRUE(view_.shown.empty());
}

TEST_F(OpenEncryptedFileTest, BatchModeOnlyLogs) {
  MakeVxf("alice", "pw12345");
  // With interactive set to false, a wrong password shows no dialog, creates no target and only
  // writes a log line.
  EXPECT_FALSE(Open("alice", "wrong", false));
  EXPECT_TRUE(view_.shown.empty());
  EXPECT_FALSE(Exists(kTarget));
  EXPECT_NE(testing::LogText().find("Can't dencrypt file[C:\\sf\\doc.txt.vxf]."),
            std::string::npos);
}

TEST_F(OpenEncryptedFileTest, DamagedVersionIsReported) {
  MakeVxf("alice", "pw12345");
  std::string bytes = Read(kSource);
  // Byte 4 is the first byte of the version field. 9 is a version the reader refuses, and it
  // reports this as possible corruption.
  bytes[4] = 9;
  Write(kSource, bytes);
  EXPECT_FALSE(Open("alice", "pw12345"));
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Warning!: File: C:\\sf\\doc.txt.vxf may be corrupted! \nKestrel cannot "
                         "support to open this file!"}));
}

TEST_F(OpenEncryptedFileTest, WrongPasswordRetriesAskForWhatIsMissing) {
  using Answer = testing::AnsweringView::Answer;
  const std::string kIncorrect = "Warning!: User Name or Password is incorrect!";
  struct Case {
    std::string name;
    std::string file_user;  // the file is written by this user with password "right1"
    std::vector<Answer> answers;
    bool opened;
    std::vector<std::string> seen;
  };
  const std::string pw = kPasswordOnlyDialog;
  const std::string both = kUserAndPasswordDialog;
  // Each try is followed by the OK that dismisses the warning after it.
  auto tries = [](std::vector<std::vector<std::string>> entered) {
    std::vector<Answer> answers;
    for (auto& edits : entered) {
      answers.push_back({ui::IDOK, -1, edits});
      answers.push_back({ui::IDOK, -1, {}});
    }
    return answers;
  };
  // A file written by alice, the user passed to Open, asks for the password only. One written by
  // bob asks for user name and password, so the pair alice with right1 still fails.
  const Case cases[] = {
      {"own file, second try right",
       "alice",
       tries({{"bad"}, {"right1"}}),
       true,
       {pw, kIncorrect, pw}},
      {"own file, three wrong",
       "alice",
       tries({{"a"}, {"b"}, {"c"}}),
       false,
       {pw, kIncorrect, pw, kIncorrect, pw,
        "Kestrel - Warning!: Only administrator has the right to run this program file."}},
      {"own file, cancelled", "alice", {{ui::IDCANCEL, -1, {"x"}}}, false, {pw}},
      {"other user's file, right pair", "bob", tries({{"bob", "right1"}}), true, {both}},
      {"other user's file, three wrong",
       "bob",
       tries({{"bob", "x"}, {"alice", "right1"}, {"bob", "y"}}),
       false,
       {both, kIncorrect, both, kIncorrect, both, "Warning!: You have tried 3 times!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The target from an earlier case is deleted and the .vxf rebuilt for this case's user, so
    // Exists(kTarget) reflects only this run.
    platform::DeleteFile(kTarget);
    MakeVxf(c.file_user, "right1");
    view_.Reset();
    for (const Answer& a : c.answers) view_.Then(a);
    // The password given never matches right1, so the file opens only through a dialog answer. The
    // third wrong answer ends the retries, with a different final message for own and other users'
    // files.
    EXPECT_EQ(Open("alice", "alice-pw"), c.opened);
    EXPECT_EQ(Texts(), c.seen);
    EXPECT_EQ(Exists(kTarget), c.opened);
    if (c.opened) {
      EXPECT_EQ(Read(kTarget), "the plain content");
    }
  }
}

TEST_F(OpenEncryptedFileTest, PasswordDialogsNameTheFileAndHideThePassword) {
  MakeVxf("bob", "right1");
  // With no answers queued, exactly one dialog is expected; its caption, its text naming the
  // source and its field kinds are checked.
  Open("alice", "alice-pw");
  ASSERT_EQ(view_.shown.size(), 1u);
  const ui::DialogRequest& r = view_.shown[0];
  EXPECT_EQ(r.caption, "Input Correct User Name and Password");
  EXPECT_NE(r.JoinedText().find("Please input correct User Name and Password to open it."),
            std::string::npos);
  EXPECT_NE(r.JoinedText().find(kSource), std::string::npos);
  std::vector<ui::ItemKind> fields;
  for (const ui::DialogItem& item : r.items) {
    if (item.kind == ui::ItemKind::kEdit || item.kind == ui::ItemKind::kPassword) {
      fields.push_back(item.kind);
    }
  }
  // The user name is a plain edit and the password a masked field, in that order.
  EXPECT_EQ(fields, (std::vector<ui::ItemKind>{ui::ItemKind::kEdit, ui::ItemKind::kPassword}));
}

TEST_F(OpenEncryptedFileTest, EarlierPasswordIsTriedBeforeAsking) {
  MakeVxf("alice", "old-password");
  // 99 shows the lookup was never called; it must be called with number 0.
  uint32_t asked_number = 99;
  // The lookup decrypts with the old password, so the file must open without any dialog even
  // though the context holds new-password.
  earlier_ = [&](std::string_view source, std::string_view target, uint32_t number) {
    asked_number = number;
    return DecryptFile(source, target, DeriveFileKey("alice", "old-password"),
                       BuildHeader("alice", "old-password"), true) == kVxfOk;
  };
  EXPECT_TRUE(Open("alice", "new-password"));
  EXPECT_EQ(asked_number, 0u);
  EXPECT_TRUE(view_.shown.empty());
  EXPECT_EQ(Read(kTarget), "the plain content");
}

}  // namespace
}  // namespace kst::securefolder
