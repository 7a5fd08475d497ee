// KstApp.exe as a real process in a prefix made by kst-setup: it starts and
// stays up, takes hand-off values written from another process, hands a
// second start's command line over, and leaves its registration behind.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/install_registration.h"
#include "app/startup.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/files.h"
#include "platform/power.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/sync.h"
#include "tests/support/installed_suite.h"
#include "tests/support/running_program.h"

namespace kst::app {
namespace {

using platform::RegRoot;
using testing::ReadHostFile;
using testing::RunTool;
using testing::ToolPath;
using testing::WaitFor;

// A reference to kInstalledApp. It is used as the Windows path expected in the registry and,
// through prefix_.Host, to launch a second copy.
constexpr auto& kExe = testing::kInstalledApp;

// Only safe once the program has ended or surely holds the mutex: a probe
// that comes first owns it.
bool InstanceRunning() {
  // Creating the named mutex reports whether something else already holds it. If no instance does,
  // this probe becomes the holder, which is why it is only called after start-up or after the
  // program has ended.
  return platform::NamedMutex::Create(kInstanceMutexName)->already_exists();
}

class KstAppProcessTest : public testing::InstalledSuiteTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InstalledSuiteTest::SetUp());
    // The script answers two dialogs by id with the first radio button, says yes to the two texts,
    // and confirms dialog 135. The delline, scanline and uninstall tests rely on these answers.
    WriteScript(
        "dialog:1152 => IDOK radio=1\n"
        "dialog:1153 => IDOK radio=1\n"
        "text:\"uninstall Kestrel now\" => IDYES\n"
        "text:\"restart your computer\" => IDYES\n"
        "dialog:135 => IDOK\n");
    // Every test starts with one instance already running at its first panel.
    ASSERT_NO_FATAL_FAILURE(StartAppAtFirstPanel());
  }
};

TEST_F(KstAppProcessTest, StaysUpAndLeavesItsRegistrationBehind) {
  // Wait(500) returning false means the process was still running after half a second.
  EXPECT_FALSE(app_->Wait(500));
  EXPECT_TRUE(InstanceRunning());
  // The Run value holds the quoted exe path. The open command for the vxf type adds the quoted
  // "%1" argument.
  EXPECT_EQ(core::ReadRegString(RegRoot::kLocalMachine, kRunKey, kRunValue),
            std::string("\"") + kExe + "\"");
  EXPECT_EQ(core::ReadRegString(RegRoot::kClassesRoot, ".vxf", ""), "vxffile");
  EXPECT_EQ(core::ReadRegString(RegRoot::kClassesRoot, "vxffile\\shell\\open\\command", ""),
            std::string("\"") + kExe + "\" \"%1\"");
  const ShortcutPlaces places = KestrelShortcutPlaces();
  // Each program shortcut must read back as a shell link; the path is streamed on failure to name
  // the bad one.
  for (const std::string& link_path : places.program_links) {
    platform::ShellLink link;
    EXPECT_TRUE(platform::ReadShellLink(link_path, &link)) << link_path;
  }
}

TEST_F(KstAppProcessTest, DeletesAFileNamedInDelline) {
  const std::string victim = "C:\\Documents and Settings\\user\\secret.txt";
  prefix_.WriteHostFile(prefix_.Host(victim), "very secret");
  // kst-reg runs as a separate process, so the value reaches the running instance only through the
  // registry.
  const auto reg = RunTool({ToolPath("kst-reg"), "add", "HKCU\\Software\\Quillon\\kstguard", "/v",
                            "delline", "/d", victim, "/f"},
                           prefix_.dir());
  ASSERT_EQ(reg.exit_code, 0) << reg.output;
  // PathKind gives -1 once nothing is at the path; the program has four seconds to notice the
  // value and delete the file.
  EXPECT_TRUE(WaitFor([&] { return core::PathKind(victim) == -1; }, 4'000));
  const std::string transcript = ReadHostFile(transcript_);
  const size_t first = transcript.find("\"dialog\":\"1152\"");
  const size_t second = transcript.find("\"dialog\":\"1153\"");
  ASSERT_NE(first, std::string::npos) << transcript;
  ASSERT_NE(second, std::string::npos) << transcript;
  // Dialog 1152 must come before 1153 in the transcript, which is the order in which the script
  // answers them.
  EXPECT_LT(first, second);
  EXPECT_NE(transcript.find("secret.txt"), std::string::npos) << transcript;
}

TEST_F(KstAppProcessTest, ScanlineRunsACustomScanAndDeleteRemovesWhatItFound) {
  // The anti-virus industry's test file, and a file named like a listed spyware program.
  prefix_.WriteHostFile(prefix_.Host("C:\\Suspect\\eicar.com"),
                        "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*");
  prefix_.WriteHostFile(prefix_.Host("C:\\Suspect\\xpcspypro.exe"), "MZ");
  prefix_.WriteHostFile(prefix_.Host("C:\\Suspect\\letter.txt"), "Dear reader");
  const auto reg = RunTool({ToolPath("kst-reg"), "add", "HKCU\\Software\\Quillon\\kstguard", "/v",
                            "scanline", "/d", "C:\\Suspect", "/f"},
                           prefix_.dir());
  ASSERT_EQ(reg.exit_code, 0) << reg.output;
  // The window removes the rows one after the other.
  ASSERT_TRUE(WaitFor(
      [] {
        // Both flagged files must be gone within twenty seconds; on timeout the transcript is
        // printed.
        return core::PathKind("C:\\Suspect\\eicar.com") == -1 &&
               core::PathKind("C:\\Suspect\\xpcspypro.exe") == -1;
      },
      20'000))
      << ReadHostFile(transcript_);
  // The clean letter must survive the scan.
  EXPECT_EQ(core::PathKind("C:\\Suspect\\letter.txt"), 0);
  // The result file has one CRLF-ended line per finding, with ';' between fields, in the order of
  // the files above. The letter has no line.
  EXPECT_EQ(ReadHostFile(prefix_.Host("C:\\Program Files\\Kestrel\\ScanResult3.txt")),
            "C:\\Suspect\\eicar.com;;Virus;Threat;Clean;EICAR-Test-File\r\n"
            "C:\\Suspect\\xpcspypro.exe;Spyware;Spyware;High;Remove;Records keystrokes, screens "
            "and visited websites and mails them to a third party.\r\n");
  const std::string transcript = ReadHostFile(transcript_);
  EXPECT_NE(transcript.find("\"open\",\"dialog\":\"1175\""), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("\"dialog\":\"135\""), std::string::npos) << transcript;
}

TEST_F(KstAppProcessTest, SecondStartHandsOverQuitAndTheFirstEnds) {
  const auto start = std::chrono::steady_clock::now();
  // The second start must pass "quit" on and exit 0 within two seconds instead of staying up
  // itself.
  const auto second = RunTool({prefix_.Host(kExe), "quit"}, prefix_.dir());
  EXPECT_EQ(second.exit_code, 0) << second.output;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_TRUE(app_->Wait(4'000)) << "the running instance did not end";
  EXPECT_EQ(app_->ExitCode(), 0u);
  EXPECT_FALSE(InstanceRunning());
  // Scripts follow the icon in the transcript: added at the start, removed at the end.
  const std::string transcript = ReadHostFile(transcript_);
  // The icon must have been added, and the last tray event of any kind must be its removal, so it
  // was not added again after being removed.
  const size_t added = transcript.find(R"({"event":"tray","change":"add","icon":)");
  EXPECT_NE(added, std::string::npos) << transcript;
  EXPECT_EQ(transcript.rfind(R"({"event":"tray","change":"remove"})"),
            transcript.rfind(R"({"event":"tray",)"))
      << transcript;
  // Once the first instance has taken the handed-over command line and ended, the value reads
  // empty.
  EXPECT_EQ(core::ReadRegString(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kCmdLine),
            "");
}

TEST_F(KstAppProcessTest, UninstallRemovesTheSuiteAndRecordsTheRestart) {
  // The uninstall runs through the script's "uninstall Kestrel now" and "restart your computer"
  // answers.
  const auto second = RunTool({prefix_.Host(kExe), "uninstall"}, prefix_.dir());
  EXPECT_EQ(second.exit_code, 0) << second.output;
  ASSERT_TRUE(app_->Wait(6'000)) << "the running instance did not end";
  EXPECT_EQ(core::PathKind(kExe), -1);
  for (const char* library : kRuntimeLibraries)
    EXPECT_EQ(core::PathKind(std::string("C:\\Program Files\\Kestrel\\") + library), -1) << library;
  EXPECT_EQ(core::ReadRegString(RegRoot::kClassesRoot, ".vxf", ""), "");
  EXPECT_EQ(core::ReadRegString(RegRoot::kLocalMachine, kRunKey, kRunValue), "");
  EXPECT_EQ(core::ReadRegString(RegRoot::kLocalMachine, core::kSettingsKey, core::setting::kDir),
            "");
  EXPECT_EQ(core::PathKind("C:\\Program Files\\Kestrel\\kgdownload"), -1);
  const ShortcutPlaces places = KestrelShortcutPlaces();
  for (const std::string& link : places.program_links) EXPECT_EQ(core::PathKind(link), -1) << link;
  const std::string transcript = ReadHostFile(transcript_);
  EXPECT_NE(transcript.find("restart your computer"), std::string::npos) << transcript;
  // The restart is left as a pending power request, and a reboot through kst-machine clears it.
  EXPECT_EQ(platform::PendingPowerRequest(), platform::PowerRequest::kRestart);
  const auto reboot = RunTool({ToolPath("kst-machine"), "reboot"}, prefix_.dir());
  EXPECT_EQ(reboot.exit_code, 0) << reboot.output;
  EXPECT_EQ(platform::PendingPowerRequest(), platform::PowerRequest::kNone);
}

}  // namespace
}  // namespace kst::app
