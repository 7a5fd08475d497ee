// The Secure Folder in a running KstApp.exe, installed by kst-setup, with
// other programs around it: files dropped in, files other programs hold,
// .vxf files opened from the command line and the context menu, and kills
// at any moment of a pass or a password change that lose nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "core/login_record.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "securefolder/login_check.h"
#include "securefolder/used_password_store.h"
#include "securefolder/vxf_file.h"
#include "securefolder/vxf_header.h"
#include "tests/securefolder/secure_folder_fixture.h"
#include "tests/support/installed_suite.h"
#include "tests/support/running_program.h"

namespace kst::securefolder {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::RunTool;
using testing::ToolPath;
using testing::WaitFor;

constexpr auto& kExe = testing::kInstalledApp;
constexpr char kFolder[] = "C:\\Kestrel\\Secure Folder";
constexpr char kUser[] = "alice1";

class SecureFolderProcessTest : public testing::InstalledSuiteTest {
 protected:
  void SetUp() override {
    // Nothing a test opens may reach the host's own desktop.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_NO_FATAL_FAILURE(InstalledSuiteTest::SetUp());
  }

  // Starts the program answering from `script` and waits until it runs (its
  // start-up window has come and gone, so it holds the instance).
  void Start(const std::string& script) {
    WriteScript(script);
    prefix_.WriteHostFile(transcript_, "");
    ASSERT_NO_FATAL_FAILURE(StartApp());
    ASSERT_TRUE(WaitFor(
        [&] {
          return ReadHostFile(transcript_).find("{\"event\":\"close\",\"dialog\":\"1184\"}") !=
                 std::string::npos;
        },
        20'000))
        << ReadHostFile(transcript_);
  }
  // The first start: the user is set up from the Secure Folder page.
  void StartAndSetUp() {
    Start("dialog:SecureFolderSetup => IDOK edit=alice1 edit=secret1 edit=secret1\n"
          "dialog:SecureFolderDriveSetup => IDOK choice=0\n");
    Word("securefolder");
    ASSERT_TRUE(WaitFor([&] { return LoggedIn(); }, 20'000)) << ReadHostFile(transcript_);
  }
  // A later start, logged in with `password`; `more` answers what follows.
  void StartLoggedIn(const std::string& password, const std::string& more = {}) {
    Start("dialog:SecureFolderLogin => IDOK edit=alice1 edit=" + password + "\n" + more);
    Word("login");
    ASSERT_TRUE(WaitFor([&] { return LoggedIn(); }, 20'000)) << ReadHostFile(transcript_);
  }
  void Kill() {
    ASSERT_NE(app_, nullptr);
    kill(static_cast<pid_t>(app_->pid()), SIGKILL);
    app_->Wait(10'000);
    app_.reset();
  }
  // A second start hands `word` to the running program.
  void Word(const std::string& word) {
    const auto run = RunTool({prefix_.Host(kExe), word}, prefix_.dir());
    EXPECT_NE(run.output.find("already running"), std::string::npos) << run.output;
  }
  bool LoggedIn() const {
    const uint32_t attributes = platform::GetFileAttributes(kFolder);
    return attributes != platform::kInvalidFileAttributes &&
           !(attributes & platform::kAttrHidden);
  }
  std::string In(const std::string& name) const { return std::string(kFolder) + "\\" + name; }
  // How many of `files` (by name) stand plain in the folder.
  int PlainCount(const std::map<std::string, std::string>& files) const {
    int plain = 0;
    for (const auto& [name, bytes] : files) plain += prefix_.Exists(In(name));
    return plain;
  }
  // The password the record holds now, among those given.
  std::string RecordPassword(std::initializer_list<const char*> candidates) {
    for (const char* password : candidates) {
      if (CheckLogin(kUser, password)) return password;
    }
    return {};
  }
  // The file is whole in plain, or a complete .vxf that the record's
  // password or one the store keeps opens to the same bytes.
  ::testing::AssertionResult Kept(const std::string& name, const std::string& content,
                                  const std::string& password) {
    const std::string plain = In(name);
    if (prefix_.Exists(plain) && prefix_.Get(plain) == content)
      return ::testing::AssertionSuccess();
    const std::string vxf = plain + ".vxf";
    const std::string out = prefix_.Host("C:\\Kestrel\\check.out");
    if (prefix_.Exists(vxf)) {
      if (DecryptFile(vxf, "C:\\Kestrel\\check.out", DeriveFileKey(kUser, password),
                      BuildHeader(kUser, password), true) == kVxfOk &&
          ReadHostFile(out) == content)
        return ::testing::AssertionSuccess();
      if (FindUsedPassword(kUser, password, vxf, "C:\\Kestrel\\check.out") &&
          ReadHostFile(out) == content)
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << name << " is lost";
  }
};

TEST_F(SecureFolderProcessTest, ADroppedFileBecomesItsVxfAndThePlainOneIsWiped) {
  StartAndSetUp();
  prefix_.Put(In("report.doc"), "quarterly figures");
  // A second name for the data, to see what became of it.
  const std::string witness = prefix_.dir() + "/witness";
  ASSERT_EQ(link(prefix_.Host(In("report.doc")).c_str(), witness.c_str()), 0);
  ASSERT_TRUE(WaitFor([&] { return !prefix_.Exists(In("report.doc")); }, 10'000));
  EXPECT_TRUE(IsVxfFile(In("report.doc.vxf")));
  EXPECT_EQ(ReadHostFile(witness), std::string(1024, ' '));
  VxfHeader header;
  ASSERT_TRUE(ReadVxfHeader(In("report.doc.vxf"), &header));
  EXPECT_TRUE(SameCredentials(header, BuildHeader(kUser, "secret1")));

  // Logout hides the folder; the status tool sees it as the program does.
  Word("logout");
  ASSERT_TRUE(WaitFor([&] { return !LoggedIn(); }, 10'000));
  const auto status = RunTool({ToolPath("kst-securefolder"), "status"}, prefix_.dir());
  EXPECT_NE(status.output.find("state:           logged out (hidden, its desktop.ini held by "
                               "the program)"),
            std::string::npos)
      << status.output;
  EXPECT_NE(status.output.find("encrypted files: 1"), std::string::npos) << status.output;
}

TEST_F(SecureFolderProcessTest, AFileAnotherProgramHoldsStaysPlainUntilItIsClosed) {
  StartAndSetUp();
  prefix_.Put(In("open.txt"), "in an editor");
  testing::HeldOpen editor(prefix_.Host(In("open.txt")));
  ASSERT_TRUE(WaitFor([&] { return platform::IsFileInUse(In("open.txt")); }, 10'000));
  // Two passes at least.
  std::this_thread::sleep_for(std::chrono::milliseconds(4500));
  EXPECT_EQ(prefix_.Get(In("open.txt")), "in an editor");
  const auto status = RunTool({ToolPath("kst-securefolder"), "status"}, prefix_.dir());
  EXPECT_NE(status.output.find("plain files:     1\n  " + In("open.txt")), std::string::npos)
      << status.output;
  editor.Release();
  ASSERT_TRUE(WaitFor([&] { return !prefix_.Exists(In("open.txt")); }, 10'000));
  EXPECT_TRUE(IsVxfFile(In("open.txt.vxf")));
}

TEST_F(SecureFolderProcessTest, AVxfOpensFromTheCommandLineAndFromTheContextMenu) {
  StartAndSetUp();
  for (const char* name : {"C:\\docs\\letter.txt", "C:\\docs\\tree\\a.txt", "C:\\docs\\tree\\b.txt"})
    prefix_.Put(name, std::string("text of ") + name);
  for (const char* name : {"C:\\docs\\letter.txt", "C:\\docs\\tree\\a.txt", "C:\\docs\\tree\\b.txt"}) {
    ASSERT_EQ(EncryptFile(name, std::string(name) + ".vxf", DeriveFileKey(kUser, "secret1"),
                          BuildHeader(kUser, "secret1")),
              kVxfOk);
    platform::DeleteFile(name);
  }
  Word("C:\\docs\\letter.txt.vxf");
  ASSERT_TRUE(WaitFor([&] { return prefix_.Exists("C:\\docs\\letter.txt"); }, 10'000));
  EXPECT_EQ(prefix_.Get("C:\\docs\\letter.txt"), "text of C:\\docs\\letter.txt");
  ASSERT_TRUE(WaitFor([&] { return !prefix_.Exists("C:\\docs\\letter.txt.vxf"); }, 10'000));

  // Explorer's menu, once the program has registered it at its start.
  const std::string explorer = prefix_.Host("C:\\Windows\\explorer.exe");
  ASSERT_TRUE(WaitFor(
      [&] {
        return RunTool({explorer, "/menu", "C:\\docs\\tree"}, prefix_.dir())
                   .output.find("Decrypt with Secure Folder") != std::string::npos;
      },
      30'000));
  const auto invoked =
      RunTool({explorer, "/invoke", "Decrypt with Secure Folder", "C:\\docs\\tree"}, prefix_.dir());
  ASSERT_EQ(invoked.exit_code, 0) << invoked.output;
  ASSERT_TRUE(WaitFor([&] { return prefix_.Exists("C:\\docs\\tree\\b.txt"); }, 20'000));
  EXPECT_EQ(prefix_.Get("C:\\docs\\tree\\a.txt"), "text of C:\\docs\\tree\\a.txt");

  // The same command from the desktop's file manager, on the host's path.
  const std::string data = prefix_.dir() + "/xdg-data";
  const auto actions = RunTool({ToolPath("kst-setup"), "--desktop-actions"}, prefix_.dir(),
                               {{"XDG_DATA_HOME", data}});
  ASSERT_EQ(actions.exit_code, 0) << actions.output;
  prefix_.Put("C:\\docs\\note.txt", "a note");
  ASSERT_EQ(EncryptFile("C:\\docs\\note.txt", "C:\\docs\\note.txt.vxf",
                        DeriveFileKey(kUser, "secret1"), BuildHeader(kUser, "secret1")),
            kVxfOk);
  platform::DeleteFile("C:\\docs\\note.txt");
  const auto picked = RunTool({data + "/nautilus/scripts/Kestrel/Decrypt with Secure Folder",
                               prefix_.Host("C:\\docs\\note.txt.vxf")},
                              prefix_.dir());
  ASSERT_EQ(picked.exit_code, 0) << picked.output;
  ASSERT_TRUE(WaitFor([&] { return prefix_.Exists("C:\\docs\\note.txt"); }, 20'000));
  EXPECT_EQ(prefix_.Get("C:\\docs\\note.txt"), "a note");
}

// Files of a few hundred kilobytes, so a pass takes long enough to be cut.
std::map<std::string, std::string> ManyFiles(int count) {
  std::map<std::string, std::string> files;
  std::mt19937 random(static_cast<unsigned>(count));
  for (int i = 0; i < count; ++i) {
    std::string bytes(150 * 1024 + (random() % 4096), '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    files["f" + std::to_string(i) + ".bin"] = std::move(bytes);
  }
  return files;
}

TEST_F(SecureFolderProcessTest, AKillDuringAPassLosesNothing) {
  StartAndSetUp();
  const auto files = ManyFiles(120);
  std::mt19937 random(7);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (!app_) StartLoggedIn("secret1");
    for (const auto& [name, bytes] : files) {
      if (!prefix_.Exists(In(name + ".vxf"))) prefix_.Put(In(name), bytes);
    }
    // Cut the pass somewhere after it has begun: a different number of
    // files done each round.
    const int done = 1 + static_cast<int>(random() % 60);
    ASSERT_TRUE(WaitFor([&] { return static_cast<int>(files.size()) - PlainCount(files) >= done; },
                        30'000));
    Kill();
    for (const auto& [name, bytes] : files) EXPECT_TRUE(Kept(name, bytes, "secret1"));
  }
  // The next login finishes the work and wipes what the kills left.
  StartLoggedIn("secret1");
  EXPECT_TRUE(WaitFor(
      [&] {
        if (PlainCount(files) > 0) return false;
        for (const auto& entry : fs::directory_iterator(prefix_.Host(kFolder)))
          if (platform::IsTemporaryFileName(entry.path().filename().string())) return false;
        return true;
      },
      30'000));
  const auto check =
      RunTool({ToolPath("kst-securefolder"), "check", "--password", "secret1"}, prefix_.dir());
  EXPECT_EQ(check.exit_code, 0) << check.output;
}

TEST_F(SecureFolderProcessTest, AKillDuringAPasswordChangeLosesNothing) {
  StartAndSetUp();
  const auto files = ManyFiles(80);
  for (const auto& [name, bytes] : files) prefix_.Put(In(name), bytes);
  ASSERT_TRUE(WaitFor([&] { return PlainCount(files) == 0; }, 60'000));
  EndApp();
  std::mt19937 random(11);
  const char* passwords[] = {"secret1", "secret2", "secret3", "secret4"};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string old_password = RecordPassword({"secret1", "secret2", "secret3", "secret4"});
    ASSERT_FALSE(old_password.empty());
    const char* new_password = passwords[round + 1];
    StartLoggedIn(old_password, "dialog:SecureFolderPassword => IDOK edit=" + old_password +
                                    " edit=" + new_password + " edit=" + new_password + "\n");
    Word("password");
    // Each round cuts another step: the decryption, the moment the record
    // takes the new password, the encryption under it.
    const int k = 1 + static_cast<int>(random() % 40);
    if (round == 0) {
      ASSERT_TRUE(WaitFor([&] { return PlainCount(files) >= k; }, 30'000));
    } else if (round == 1) {
      ASSERT_TRUE(WaitFor([&] { return CheckLogin(kUser, new_password); }, 30'000));
    } else {
      ASSERT_TRUE(WaitFor([&] { return CheckLogin(kUser, new_password); }, 30'000));
      ASSERT_TRUE(
          WaitFor([&] { return PlainCount(files) <= static_cast<int>(files.size()) - k; }, 30'000));
    }
    Kill();
    const std::string now = RecordPassword({"secret1", "secret2", "secret3", "secret4"});
    ASSERT_FALSE(now.empty());
    // What a login does first: a change cut short is finished or undone.
    RecoverPasswordStore(kUser, now);
    for (const auto& [name, bytes] : files) EXPECT_TRUE(Kept(name, bytes, now));
  }
  const std::string last = RecordPassword({"secret1", "secret2", "secret3", "secret4"});
  StartLoggedIn(last);
  ASSERT_TRUE(WaitFor([&] { return PlainCount(files) == 0; }, 60'000));
  const auto check =
      RunTool({ToolPath("kst-securefolder"), "check", "--password", last}, prefix_.dir());
  EXPECT_EQ(check.exit_code, 0) << check.output;
}

}  // namespace
}  // namespace kst::securefolder
