// An installed suite with a Secure Folder user: HKLM dir and the program
// folder, the scripted view answering from a script given per test, and the
// file helpers the Secure Folder tests share.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/log.h"
#include "core/login_record.h"
#include "platform/files.h"
#include "securefolder/secure_folder.h"
#include "securefolder/secure_folder_dialogs.h"
#include "tests/core/installed_app_fixture.h"
#include "tests/support/scripted_answers.h"

namespace kst::testing {

inline constexpr char kSecureFolder[] = "C:\\Kestrel\\Secure Folder";
inline constexpr char kUser[] = "alice1";
inline constexpr char kPassword[] = "secret1";

// Another program of the host holding a file open (a shell's sleep with the
// file as its input) until this object goes.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& host_path) {
    const char* argv[] = {"sh", "-c", "exec sleep 600 < \"$0\"", host_path.c_str(), nullptr};
    if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv),
                    nullptr) != 0)
      pid_ = -1;
  }
  ~HeldOpen() { Release(); }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  void Release() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

class SecureFolderTest : public InstalledAppTest {
 protected:
  void SetUp() override {
    InstalledAppTest::SetUp();
    Put(std::string(kInstallDir) + "\\vxlink.dll", "launcher");
    Answer("");
    folder_ = std::make_unique<securefolder::SecureFolder>(record_);
  }
  void TearDown() override {
    folder_.reset();
    answers_.Stop();
    InstalledAppTest::TearDown();
  }

  void Answer(std::string_view script) { answers_.Answer(script); }
  std::string Transcript() const { return answers_.Transcript(); }
  bool Shown(std::string_view part) const { return Transcript().find(part) != std::string::npos; }

  // Sets up the user through the wizard on drive C: and logs in.
  void SetUpUser(const std::string& password = kPassword) {
    Answer(std::string("dialog:SecureFolderSetup => IDOK edit=") + kUser + " edit=" + password +
           " edit=" + password + "\ndialog:SecureFolderDriveSetup => IDOK choice=0\n");
    ASSERT_TRUE(folder_->Login(0)) << Transcript();
    ASSERT_TRUE(folder_->logged_in());
  }

  void Put(const std::string& path, std::string_view bytes) {
    prefix_->WriteHostFile(prefix_->Host(path), bytes);
  }
  std::string Get(const std::string& path) const { return prefix_->Get(path); }
  bool Exists(const std::string& path) const { return prefix_->Exists(path); }
  std::string In(const std::string& name) const { return std::string(kSecureFolder) + "\\" + name; }
  std::string Log() const { return ReadHostFile(prefix_->Host(core::LogFilePath())); }

  core::LoginRecord record_{};
  std::unique_ptr<securefolder::SecureFolder> folder_;
  ScriptedAnswers answers_;
};

}  // namespace kst::testing
