// The Secure Folder through its dialogs: setup, login and logout, password
// changes, moving to another drive and the uninstall's release.
#include "securefolder/secure_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/machine.h"
#include "platform/shell_folders.h"
#include "securefolder/login_check.h"
#include "securefolder/secure_folder_dialogs.h"
#include "securefolder/used_password_store.h"
#include "securefolder/vxf_file.h"
#include "securefolder/vxf_header.h"
#include "tests/securefolder/secure_folder_fixture.h"
#include "tests/support/running_program.h"

namespace kst::securefolder {
namespace {

namespace fs = std::filesystem;
using testing::kPassword;
using testing::kSecureFolder;
using testing::kUser;

// Adds helpers to the SecureFolderTest fixture: attribute and setting readers, a
// decrypt-and-compare check and a second drive in the prefix. Each dialog a test opens is answered
// from the script given to Answer just before the call that shows it.
class SecureFolderDialogsTest : public testing::SecureFolderTest {
 protected:
  uint32_t Attributes(const std::string& path) { return platform::GetFileAttributes(path); }
  int32_t IntSetting(const char* key) {
    // The return of GetIntSetting is not checked, so -1 is what a test sees when the call leaves
    // `value` as it was; the tests read -1 as a setting that is not stored.
    int32_t value = -1;
    core::GetIntSetting(core::kSettingsSection, key, &value);
    return value;
  }
  // True when `path` is a .vxf that `password` opens to `text`.
  bool SealedAs(const std::string& path, const std::string& password, const std::string& text) {
    // Decrypts to a sibling path with ".check" appended and deletes that copy afterwards, so the
    // folder holds no extra file when later checks count or list it.
    const std::string out = path + ".check";
    const int code = DecryptFile(path, out, DeriveFileKey(kUser, password),
                                 BuildHeader(kUser, password), true);
    // Both must hold: a failed decryption, or one that gives other bytes, counts as not sealed.
    const bool same = code == kVxfOk && Get(out) == text;
    platform::DeleteFile(out);
    return same;
  }
  // A drive D: of `size` bytes on a folder of the prefix.
  void AddDrive(uint64_t size) {
    // The drive is a host folder linked from dosdevices as d:, then declared in machine.ini. For
    // example, AddDrive(64 * 1024) adds "D=fixed" under [Drives] and "D=65536" under a new
    // [DriveSizes] section.
    const std::string dir = prefix_->dir();
    fs::create_directories(dir + "/drive_d");
    // The link target is relative to the dosdevices folder, so "../drive_d" resolves to the
    // drive_d folder made just above.
    fs::create_directory_symlink("../drive_d", dir + "/dosdevices/d:");
    std::string ini = testing::ReadHostFile(dir + "/machine.ini");
    const size_t drives = ini.find("[Drives]");
    ASSERT_NE(drives, std::string::npos);
    // Inserted right after the newline that ends the "[Drives]" line, so D becomes the first entry
    // of that section.
    ini.insert(ini.find('\n', drives) + 1, "D=fixed\r\n");
    ini += "[DriveSizes]\r\nD=" + std::to_string(size) + "\r\n";
    prefix_->WriteHostFile(dir + "/machine.ini", ini);
    platform::UsePrefix(dir);
    ASSERT_EQ(platform::GetDriveType("D:\\"), platform::DriveType::kFixed);
  }
  std::string Launcher() { return DesktopLauncherPath(); }
};

// Each case submits one refused form and then cancels. Login must return false, no folder may
// appear and the record's user name must stay empty. "alice" and "short" have five characters
// each; the next test shows six are accepted.
TEST_F(SecureFolderDialogsTest, SetupRefusesShortNamesAndUnequalPasswords) {
  const struct {
    const char* user;
    const char* password;
    const char* confirm;
    const char* message;
  } refused[] = {
      {"alice", "secret1", "secret1", "For security, User Name must be longer than 6 characters."},
      {"alice1", "short", "short", "For security, Password must be longer than 6 characters."},
      {"alice1", "secret1", "Secret1", "Both passwords must be equal!"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    // Two script lines: the first answer is refused with a message, the dialog comes back, and the
    // second line cancels it so Login returns.
    Answer(std::string("dialog:SecureFolderSetup => IDOK edit=") + c.user + " edit=" +
           c.password + " edit=" + c.confirm + "\ndialog:SecureFolderSetup => IDCANCEL\n");
    EXPECT_FALSE(folder_->Login(0));
    EXPECT_TRUE(Shown(c.message)) << Transcript();
    EXPECT_FALSE(Exists(kSecureFolder));
    // An empty first byte shows that no partial record was written by the refused attempt.
    EXPECT_EQ(record_.user_name[0], '\0');
  }
}

// A six-character password is enough. After setup the folder carries no hidden bit, the record
// accepts the password, Remember is 1, the base directory is the folder and the desktop launcher
// exists.
TEST_F(SecureFolderDialogsTest, SetupWithSixCharactersMakesTheFolderAndLogsIn) {
  SetUpUser("secre6");
  EXPECT_EQ(core::RecordText(record_.user_name), kUser);
  EXPECT_EQ(core::RecordText(record_.secure_folder_path), kSecureFolder);
  EXPECT_EQ(Attributes(kSecureFolder),
            platform::kAttrDirectory | platform::kAttrReadOnly | platform::kAttrSystem);
  EXPECT_TRUE(CheckLogin(kUser, "secre6"));
  EXPECT_EQ(IntSetting(core::setting::kRemember), 1);
  std::string basedir;
  core::GetStringSetting(core::kSettingsSection, core::setting::kBaseDir, &basedir);
  EXPECT_EQ(basedir, kSecureFolder);
  EXPECT_EQ(Get(Launcher()), "launcher");
}

// A request stored in the registry before the login is dropped when the login fails three times. A
// later correct login with the box ticked stores the remembered name.
TEST_F(SecureFolderDialogsTest, TheThirdWrongLoginEndsTheDialogAndDropsThePendingRequest) {
  SetUpUser();
  folder_->Logout();
  ASSERT_TRUE(core::WriteRegString(platform::RegRoot::kCurrentUser, core::kSettingsKey,
                                   core::setting::kCmdLine, "C:\\a.txt.vxf"));
  // times=3 gives the same wrong answer to three showings of the dialog.
  Answer("dialog:SecureFolderLogin => IDOK edit=alice1 edit=wrong1 check=0 times=3\n");
  EXPECT_FALSE(folder_->Login(0));
  const std::vector<std::string> lines = answers_.view().transcript();
  std::vector<std::string> warnings;
  for (const std::string& line : lines) {
    if (line.find("\"MessageBox\"") != std::string::npos) warnings.push_back(line);
  }
  // Exactly three message boxes: two "incorrect" warnings and then the "tried 3 times" one. The
  // last transcript line must be that final one, so the dialog does not open again after it.
  ASSERT_EQ(warnings.size(), 3u) << Transcript();
  EXPECT_NE(warnings[0].find("User Name or Password is incorrect!"), std::string::npos);
  EXPECT_NE(warnings[1].find("User Name or Password is incorrect!"), std::string::npos);
  EXPECT_NE(warnings[2].find("You have tried 3 times!"), std::string::npos);
  EXPECT_NE(lines.back().find("You have tried 3 times!"), std::string::npos) << Transcript();
  EXPECT_EQ(core::ReadRegString(platform::RegRoot::kCurrentUser, core::kSettingsKey,
                                core::setting::kCmdLine),
            "");
  // check=0 leaves Remember unticked, and the stored setting then reads as absent (-1).
  EXPECT_EQ(IntSetting(core::setting::kRemember), -1);  // unticked: forgotten

  Answer("dialog:SecureFolderLogin => IDOK edit=alice1 edit=secret1 check=1\n");
  EXPECT_TRUE(folder_->Login(0));
  EXPECT_EQ(core::RecordText(record_.remembered_user_name), kUser);
  EXPECT_EQ(IntSetting(core::setting::kRemember), 1);
}

// With logouthide set, logout seals files that are not held open, takes the launcher off the
// desktop, hides the folder and its parent, and keeps desktop.ini open against writers. Login
// undoes each of these.
TEST_F(SecureFolderDialogsTest, LogoutLocksTheFolderAndLoginOpensItAgain) {
  SetUpUser();
  ASSERT_TRUE(core::SetIntSetting(core::kSettingsSection, core::setting::kLogoutHide, 1));
  Put(In("late.txt"), "dropped just before the logout");
  Put(In("held.txt"), "still in its program");
  testing::HeldOpen program(prefix_->Host(In("held.txt")));
  // Waits until the file reports as in use, so the logout pass finds it held rather than racing
  // the helper's open.
  ASSERT_TRUE(testing::WaitFor([&] { return platform::IsFileInUse(In("held.txt")); }, 10'000));

  folder_->Logout();
  EXPECT_FALSE(folder_->logged_in());
  EXPECT_EQ(folder_->password(), "");
  // late.txt was never passed over before the logout, so the logout itself must have sealed it
  // under kPassword.
  EXPECT_TRUE(SealedAs(In("late.txt.vxf"), kPassword, "dropped just before the logout"));
  EXPECT_EQ(Get(In("held.txt")), "still in its program");
  EXPECT_FALSE(Exists(Launcher()));
  // Read-only is replaced by hidden here; the exact value also means no other bit is set.
  EXPECT_EQ(Attributes(kSecureFolder),
            platform::kAttrDirectory | platform::kAttrHidden | platform::kAttrSystem);
  EXPECT_EQ(Attributes("C:\\Kestrel"), platform::kAttrDirectory | platform::kAttrHidden);
  const std::string ini = In("desktop.ini");
  EXPECT_NE(Get(ini).find("IconFile=C:\\Program Files\\Kestrel\\KstApp.exe\r\n"
                          "InfoTip=Secure Folder\r\nIconIndex=-400"),
            std::string::npos);
  // Only the hidden and system bits are compared; any other bits of desktop.ini are not checked.
  EXPECT_EQ(Attributes(ini) & (platform::kAttrHidden | platform::kAttrSystem),
            platform::kAttrHidden | platform::kAttrSystem);
  // Held open against writers while logged out.
  EXPECT_EQ(platform::File::Open(ini, platform::kGenericWrite, platform::kShareRead,
                                 platform::Disposition::kOpenExisting),
            nullptr);

  Answer("dialog:SecureFolderLogin => IDOK edit=alice1 edit=secret1\n");
  ASSERT_TRUE(folder_->Login(0));
  // After login the same open for writing succeeds, so the program no longer holds desktop.ini
  // against writers.
  EXPECT_NE(platform::File::Open(ini, platform::kGenericWrite, platform::kShareRead,
                                 platform::Disposition::kOpenExisting),
            nullptr);
  EXPECT_EQ(Attributes(kSecureFolder),
            platform::kAttrDirectory | platform::kAttrReadOnly | platform::kAttrSystem);
  EXPECT_EQ(Attributes("C:\\Kestrel"), platform::kAttrDirectory);
  EXPECT_TRUE(Exists(Launcher()));

  // With logouthide off the launcher stays on the desktop.
  ASSERT_TRUE(core::SetIntSetting(core::kSettingsSection, core::setting::kLogoutHide, 0));
  // With logouthide at 0, this second logout leaves the launcher in place.
  folder_->Logout();
  EXPECT_TRUE(Exists(Launcher()));
}

// Four refusals, each followed by a cancel: a short new password, a wrong old one, an empty
// confirmation and an unequal confirmation. After every case the record still accepts kPassword.
TEST_F(SecureFolderDialogsTest, PasswordChangeRefusesWhatItMust) {
  SetUpUser();
  Put(In("a.txt"), "untouched");
  folder_->EncryptNow();
  // The sealed bytes before any attempt, compared at the end to show that nothing was
  // re-encrypted.
  const std::string before = Get(In("a.txt.vxf"));
  const struct {
    const char* edits;
    const char* message;
  } cases[] = {
      {"edit=secret1 edit=short edit=short",
       "For security, Password must be longer than 6 characters."},
      {"edit=wrong12 edit=secret2 edit=secret2", "Old password is incorrect!"},
      {"edit=secret1 edit=secret2 edit=", "Both <New Password> and <Confirm New Password>"},
      {"edit=secret1 edit=secret2 edit=secret3", "Both <New Password> and <Confirm New Password>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Answer(std::string("dialog:SecureFolderPassword => IDOK ") + c.edits +
           "\ndialog:SecureFolderPassword => IDCANCEL\n");
    RunPasswordChange(*folder_, 0);
    EXPECT_TRUE(Shown(c.message)) << Transcript();
    EXPECT_TRUE(CheckLogin(kUser, kPassword));
  }
  // The same password again closes the dialog and touches nothing.
  Answer("dialog:SecureFolderPassword => IDOK edit=secret1 edit=secret1 edit=secret1\n");
  // Re-entering the current password closes the dialog without a message box. The .vxf stays
  // byte-identical and the password number stays 0.
  RunPasswordChange(*folder_, 0);
  EXPECT_FALSE(Shown("MessageBox"));
  EXPECT_EQ(Get(In("a.txt.vxf")), before);
  EXPECT_EQ(CurrentPasswordNumber(), 0u);
}

TEST_F(SecureFolderDialogsTest, AfterTwoChangesEveryFileOpensWithoutAQuestion) {
  SetUpUser();
  Put(In("sub\\inside.txt"), "inside");
  folder_->EncryptNow();
  // Written under the first password and kept outside the folder meanwhile.
  Put("C:\\away\\outside.txt", "outside");
  // Sealed under the first password outside the folder, so neither change re-encrypts it.
  ASSERT_EQ(EncryptFile("C:\\away\\outside.txt", "C:\\away\\outside.txt.vxf",
                        DeriveFileKey(kUser, kPassword), BuildHeader(kUser, kPassword)),
            kVxfOk);
  platform::DeleteFile("C:\\away\\outside.txt");

  Answer("dialog:SecureFolderPassword => IDOK edit=secret1 edit=secret2 edit=secret2\n"
         "dialog:SecureFolderPassword => IDOK edit=secret2 edit=secret3 edit=secret3\n");
  RunPasswordChange(*folder_, 0);
  RunPasswordChange(*folder_, 0);
  // The transcript must contain no "unsuccessful" message from either change.
  EXPECT_EQ(Transcript().find("unsuccessful"), std::string::npos) << Transcript();
  EXPECT_TRUE(CheckLogin(kUser, "secret3"));
  // The number counts completed changes: 0 after setup, as the previous test shows, and 2 here.
  EXPECT_EQ(CurrentPasswordNumber(), 2u);
  // The file in the subfolder was re-sealed under the newest password, and no plain copy was left
  // behind.
  EXPECT_TRUE(SealedAs(In("sub\\inside.txt.vxf"), "secret3", "inside"));
  EXPECT_FALSE(Exists(In("sub\\inside.txt")));

  // An empty script answers no question. The check on "Input Correct" below confirms that none was
  // asked for the secret1 file.
  Answer("");
  OpenVxf(*folder_, 0, "C:\\away\\outside.txt.vxf");
  EXPECT_EQ(Get("C:\\away\\outside.txt"), "outside");
  EXPECT_FALSE(Exists("C:\\away\\outside.txt.vxf"));
  EXPECT_FALSE(Shown("Input Correct")) << Transcript();
}

// D: holds 65536 bytes, but the folder holds a .vxf of a 102400-byte file. The move is refused
// with a message, and the folder, its attributes, its path and its sealed bytes stay unchanged. No
// D:\Kestrel is created.
TEST_F(SecureFolderDialogsTest, AMoveToADriveWithoutRoomIsRefusedWithNothingLost) {
  AddDrive(64 * 1024);
  SetUpUser();
  Put(In("big.bin"), std::string(100 * 1024, 'b'));
  folder_->EncryptNow();
  const std::string sealed = Get(In("big.bin.vxf"));
  // choice=1 is the entry that leads to D:; IDYES confirms the path change before the room check
  // refuses it.
  Answer("dialog:SecureFolderDrive => IDOK choice=1\ntext:\"change the Path\" => IDYES\n");
  RunFolderMove(*folder_, 0);
  EXPECT_TRUE(Shown("Drive Space of [D:\\\\] is not enough!")) << Transcript();
  EXPECT_EQ(Get(In("big.bin.vxf")), sealed);
  EXPECT_EQ(folder_->folder(), kSecureFolder);
  EXPECT_FALSE(Exists("D:\\Kestrel"));
  EXPECT_EQ(Attributes(kSecureFolder),
            platform::kAttrDirectory | platform::kAttrReadOnly | platform::kAttrSystem);
}

TEST_F(SecureFolderDialogsTest, AMoveToAnotherDriveKeepsEveryFile) {
  // 16 << 20 is 16777216 bytes, ample room for the three small files.
  AddDrive(16 << 20);
  SetUpUser();
  Put(In("a.txt"), "first");
  Put(In("deep\\er\\b.txt"), "second");
  // A file beside the folder under C:\Kestrel that must travel with it and leave the old drive.
  Put("C:\\Kestrel\\ss_data\\state.dat", "companion");
  folder_->EncryptNow();
  Answer("dialog:SecureFolderDrive => IDOK choice=1\n"
         "text:\"change the Path\" => IDYES\n"
         "text:\"Securely Delete the old Secure Folder\" => IDYES\n");
  RunFolderMove(*folder_, 0);
  const std::string moved = "D:\\Kestrel\\Secure Folder";
  EXPECT_EQ(folder_->folder(), moved);
  // The transcript holds escaped text, so the newline appears as backslash-n and each backslash is
  // doubled.
  EXPECT_TRUE(Shown("have been moved to\\n<D:\\\\Kestrel\\\\Secure Folder>!")) << Transcript();
  EXPECT_TRUE(SealedAs(moved + "\\a.txt.vxf", kPassword, "first"));
  EXPECT_TRUE(SealedAs(moved + "\\deep\\er\\b.txt.vxf", kPassword, "second"));
  EXPECT_EQ(Get("D:\\Kestrel\\ss_data\\state.dat"), "companion");
  EXPECT_FALSE(Exists(kSecureFolder));
  EXPECT_FALSE(Exists("C:\\Kestrel\\ss_data"));
  std::string basedir;
  core::GetStringSetting(core::kSettingsSection, core::setting::kBaseDir, &basedir);
  EXPECT_EQ(basedir, moved);
  core::LoginRecord stored;
  // The stored record comes back through the out-parameter and must carry the new folder path.
  ASSERT_TRUE(CheckLogin(kUser, kPassword, &stored));
  EXPECT_EQ(core::RecordText(stored.secure_folder_path), moved);
  // The pass follows the folder.
  Put(moved + "\\new.txt", "after the move");
  // A pass run after the move seals files at the new location.
  folder_->EncryptNow();
  EXPECT_TRUE(SealedAs(moved + "\\new.txt.vxf", kPassword, "after the move"));
}

// Three wrong answers to the uninstall login give three warnings and three showings of the dialog,
// so it does not open a fourth time. The release mode stays kNone.
TEST_F(SecureFolderDialogsTest, TheThirdWrongUninstallLoginClosesTheDialog) {
  SetUpUser();
  Answer("dialog:SecureFolderUninstall => IDOK edit=alice1 edit=nope123 times=3\n");
  EXPECT_FALSE(RunUninstallDialog(*folder_, 0));
  EXPECT_EQ(folder_->release_mode(), ReleaseMode::kNone);
  const std::string transcript = Transcript();
  size_t warnings = 0;
  // Each search restarts one past the last hit, so every occurrence is counted once.
  for (size_t at = transcript.find("User Name or Password is incorrect!");
       at != std::string::npos;
       at = transcript.find("User Name or Password is incorrect!", at + 1))
    ++warnings;
  EXPECT_EQ(warnings, 3u) << transcript;
  size_t dialogs = 0;
  for (size_t at = transcript.find("\"dialog\":\"SecureFolderUninstall\"");
       at != std::string::npos;
       at = transcript.find("\"dialog\":\"SecureFolderUninstall\"", at + 1))
    ++dialogs;
  EXPECT_EQ(dialogs, 3u) << transcript;
}

// With the right password the uninstall decrypts into Secure Folder_ under Program Files. A plain
// file newer than its .vxf wins over it, and a .vxf sealed by another user is carried over byte
// for byte.
TEST_F(SecureFolderDialogsTest, TheUninstallDecryptsEverythingIntoAPlainFolder) {
  SetUpUser();
  Put(In("a.txt"), "alpha");
  Put(In("sub\\b.txt"), "beta");
  Put(In("edited.txt"), "first version");
  folder_->EncryptNow();
  Put(In("edited.txt"), "the user's edits");  // plain beside its .vxf: newer
  // A .vxf of someone else: it cannot be decrypted, so it goes as it is.
  Put("C:\\x.txt", "foreign");
  ASSERT_EQ(EncryptFile("C:\\x.txt", In("foreign.txt.vxf"), DeriveFileKey("mallory", "other1"),
                        BuildHeader("mallory", "other1")),
            kVxfOk);
  // The folder is logged out first, so the password given in the uninstall dialog is what opens
  // the files.
  folder_->Logout();
  Answer("dialog:SecureFolderUninstall => IDOK edit=alice1 edit=secret1\n"
         "dialog:SecureFolderUninstallQuestion => IDOK radio=0\n"
         "dialog:SecureFolderUninstallConfirm => IDOK\n");
  ASSERT_TRUE(RunUninstallDialog(*folder_, 0));
  ReleaseForUninstall(*folder_, 0);
  const std::string target = "C:\\Program Files\\Kestrel\\Secure Folder_";
  EXPECT_EQ(Get(target + "\\a.txt"), "alpha");
  EXPECT_EQ(Get(target + "\\sub\\b.txt"), "beta");
  EXPECT_EQ(Get(target + "\\edited.txt"), "the user's edits");
  // Compared with the bytes still found at the folder's own path.
  EXPECT_EQ(Get(target + "\\foreign.txt.vxf"), Get(In("foreign.txt.vxf")));
  EXPECT_TRUE(Shown("will be automatically decrypted and moved to <" ) ) << Transcript();
}

// The "Forget" button skips the password and sets the mode to kMove, so the .vxf files move
// sealed. Secure Folder_ is already taken under C:\Kestrel, so the next name, Secure Folder_2,
// receives them and the old folder is gone.
TEST_F(SecureFolderDialogsTest, WithoutThePasswordTheUninstallMovesTheFilesAsTheyAre) {
  SetUpUser();
  Put(In("a.txt"), "alpha");
  folder_->EncryptNow();
  const std::string sealed = Get(In("a.txt.vxf"));
  folder_->Logout();
  Put("C:\\Kestrel\\Secure Folder_\\taken.txt", "the first free name is another");
  Answer("dialog:SecureFolderUninstall => button=\"Forget User Name or Password.\"\n"
         "dialog:SecureFolderUninstallQuestion => IDOK radio=0\n"
         "dialog:SecureFolderUninstallConfirm => IDOK\n");
  ASSERT_TRUE(RunUninstallDialog(*folder_, 0));
  EXPECT_EQ(folder_->release_mode(), ReleaseMode::kMove);
  ReleaseForUninstall(*folder_, 0);
  EXPECT_EQ(Get("C:\\Kestrel\\Secure Folder_2\\a.txt.vxf"), sealed);
  EXPECT_FALSE(Exists(kSecureFolder));
}

}  // namespace
}  // namespace kst::securefolder
