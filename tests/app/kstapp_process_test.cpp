// KstApp.exe as a real process in a prefix made by kst-setup: it starts and
// stays up, takes hand-off values written from another process, hands a
// second start's command line over, and leaves its registration behind.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/install_registration.h"
#include "app/paths.h"
#include "app/setting_names.h"
#include "app/settings_store.h"
#include "app/startup.h"
#include "platform/files.h"
#include "platform/power.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/sync.h"
#include "tests/support/temp_prefix.h"

namespace kst::app {
namespace {

using platform::RegRoot;
using testing::ReadHostFile;
using testing::RunTool;
using testing::ToolPath;

constexpr char kExe[] = "C:\\Program Files\\Kestrel\\KstApp.exe";

// Polls a condition on real time: the other side is a real process.
bool WaitFor(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Only safe once the program has ended or surely holds the mutex: a probe
// that comes first owns it.
bool InstanceRunning() {
  return platform::NamedMutex::Create(kInstanceMutexName)->already_exists();
}

class KstAppProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto setup = RunTool({ToolPath("kst-setup")}, prefix_.dir());
    ASSERT_EQ(setup.exit_code, 0) << setup.output;
    script_ = prefix_.dir() + "/ui-script.txt";
    transcript_ = prefix_.dir() + "/ui-transcript.jsonl";
    prefix_.WriteHostFile(script_,
                          "dialog:1152 => IDOK radio=1\n"
                          "dialog:1153 => IDOK radio=1\n"
                          "text:\"uninstall Kestrel now\" => IDYES\n"
                          "text:\"restart your computer\" => IDYES\n");
    setenv("KESTREL_UI", "scripted", 1);
    setenv("KESTREL_UI_SCRIPT", script_.c_str(), 1);
    setenv("KESTREL_UI_TRANSCRIPT", transcript_.c_str(), 1);
    platform::CloseRegistryHives();
    program_ = platform::StartProcess(std::string("\"") + kExe + "\"");
    unsetenv("KESTREL_UI");
    unsetenv("KESTREL_UI_SCRIPT");
    unsetenv("KESTREL_UI_TRANSCRIPT");
    ASSERT_NE(program_, nullptr);
    // The first start ever shows the panel, which stamps the activity time;
    // from then on hand-off values are no longer cleared by the opening.
    // (Probing the mutex instead would race the program for it.)
    ASSERT_TRUE(WaitFor(
        [] {
          uint32_t stamp = 0;
          return ReadRegDword(RegRoot::kCurrentUser, kSettingsKey, setting::kActivityTime, &stamp);
        },
        10'000));
  }
  void TearDown() override {
    if (program_ && !program_->Wait(0)) {
      RunTool({prefix_.Host(kExe), "quit"}, prefix_.dir());
      if (!program_->Wait(10'000)) platform::TerminateProcess(program_->pid(), 1);
      program_->Wait(5'000);
    }
  }

  testing::TempPrefix prefix_;
  std::string script_;
  std::string transcript_;
  std::unique_ptr<platform::Process> program_;
};

TEST_F(KstAppProcessTest, StaysUpAndLeavesItsRegistrationBehind) {
  EXPECT_FALSE(program_->Wait(500));
  EXPECT_TRUE(InstanceRunning());
  EXPECT_EQ(ReadRegString(RegRoot::kLocalMachine, kRunKey, kRunValue),
            std::string("\"") + kExe + "\"");
  EXPECT_EQ(ReadRegString(RegRoot::kClassesRoot, ".vxf", ""), "vxffile");
  EXPECT_EQ(ReadRegString(RegRoot::kClassesRoot, "vxffile\\shell\\open\\command", ""),
            std::string("\"") + kExe + "\" \"%1\"");
  const ShortcutPlaces places = KestrelShortcutPlaces();
  for (const std::string& link_path : places.program_links) {
    platform::ShellLink link;
    EXPECT_TRUE(platform::ReadShellLink(link_path, &link)) << link_path;
  }
}

TEST_F(KstAppProcessTest, DeletesAFileNamedInDelline) {
  const std::string victim = "C:\\Documents and Settings\\user\\secret.txt";
  prefix_.WriteHostFile(prefix_.Host(victim), "very secret");
  const auto reg = RunTool({ToolPath("kst-reg"), "add", "HKCU\\Software\\Quillon\\kstguard", "/v",
                            "delline", "/d", victim, "/f"},
                           prefix_.dir());
  ASSERT_EQ(reg.exit_code, 0) << reg.output;
  EXPECT_TRUE(WaitFor([&] { return PathKind(victim) == -1; }, 4'000));
  const std::string transcript = ReadHostFile(transcript_);
  const size_t first = transcript.find("\"dialog\":\"1152\"");
  const size_t second = transcript.find("\"dialog\":\"1153\"");
  ASSERT_NE(first, std::string::npos) << transcript;
  ASSERT_NE(second, std::string::npos) << transcript;
  EXPECT_LT(first, second);
  EXPECT_NE(transcript.find("secret.txt"), std::string::npos) << transcript;
}

TEST_F(KstAppProcessTest, SecondStartHandsOverQuitAndTheFirstEnds) {
  const auto start = std::chrono::steady_clock::now();
  const auto second = RunTool({prefix_.Host(kExe), "quit"}, prefix_.dir());
  EXPECT_EQ(second.exit_code, 0) << second.output;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_TRUE(program_->Wait(4'000)) << "the running instance did not end";
  EXPECT_EQ(program_->ExitCode(), 0u);
  EXPECT_FALSE(InstanceRunning());
  EXPECT_EQ(ReadRegString(RegRoot::kCurrentUser, kSettingsKey, setting::kCmdLine), "");
}

TEST_F(KstAppProcessTest, UninstallRemovesTheSuiteAndRecordsTheRestart) {
  const auto second = RunTool({prefix_.Host(kExe), "uninstall"}, prefix_.dir());
  EXPECT_EQ(second.exit_code, 0) << second.output;
  ASSERT_TRUE(program_->Wait(6'000)) << "the running instance did not end";
  EXPECT_EQ(PathKind(kExe), -1);
  EXPECT_EQ(ReadRegString(RegRoot::kClassesRoot, ".vxf", ""), "");
  EXPECT_EQ(ReadRegString(RegRoot::kLocalMachine, kRunKey, kRunValue), "");
  EXPECT_EQ(ReadRegString(RegRoot::kLocalMachine, kSettingsKey, setting::kDir), "");
  EXPECT_EQ(PathKind("C:\\Program Files\\Kestrel\\kgdownload"), -1);
  const ShortcutPlaces places = KestrelShortcutPlaces();
  for (const std::string& link : places.program_links) EXPECT_EQ(PathKind(link), -1) << link;
  const std::string transcript = ReadHostFile(transcript_);
  EXPECT_NE(transcript.find("restart your computer"), std::string::npos) << transcript;
  EXPECT_EQ(platform::PendingPowerRequest(), platform::PowerRequest::kRestart);
  const auto reboot = RunTool({ToolPath("kst-machine"), "reboot"}, prefix_.dir());
  EXPECT_EQ(reboot.exit_code, 0) << reboot.output;
  EXPECT_EQ(platform::PendingPowerRequest(), platform::PowerRequest::kNone);
}

}  // namespace
}  // namespace kst::app
