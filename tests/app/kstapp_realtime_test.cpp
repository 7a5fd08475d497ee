// KstApp.exe in a prefix made by kst-setup, with real-time protection and the
// password-entry gate: files written by another process reach the driver
// substitute and the monitor, and a key logger in another process is kept
// from password fields.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/devices.h"
#include "platform/hooks.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "tests/qsscan/test_files.h"
#include "tests/support/installed_suite.h"
#include "tests/support/running_program.h"

namespace kst::app {
namespace {

using testing::ReadHostFile;
using testing::RunTool;
using testing::ToolPath;
using testing::WaitFor;

class KstAppRealtimeTest : public testing::InstalledSuiteTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InstalledSuiteTest::SetUp());
    // Dialog 145 is answered with 1101; the active-protect test waits for it, and the inactive one
    // checks that it never appears.
    WriteScript("dialog:145 => 1101\n");
  }
  // Settings are written by kst-settings before the program starts, so it reads them at start-up.
  // pps is always 1, and only autoproc follows the argument.
  void Start(bool active_protect) {
    for (const auto& [name, value] :
         {std::pair{"autoproc", active_protect ? "1" : "0"}, std::pair{"pps", "1"}}) {
      const auto set = RunTool({ToolPath("kst-settings"), "set", name, value}, prefix_.dir());
      ASSERT_EQ(set.exit_code, 0) << set.output;
    }
    ASSERT_NO_FATAL_FAILURE(StartApp());
    // Start-up installs and starts the driver whatever the switch says.
    ASSERT_TRUE(WaitFor([] { return DriverRunning(); }, 15'000));
  }
  static bool DriverRunning() {
    auto manager = platform::ServiceManager::Open(platform::kScManagerConnect);
    for (const auto& entry : manager->List()) {
      // The first entry named "qsfm" decides: stopped gives false, and no such entry gives false
      // after the loop.
      if (entry.config.name == "qsfm") return entry.status.current_state == platform::kServiceRunning;
    }
    return false;
  }
};

TEST_F(KstAppRealtimeTest, ActiveProtectTreatsAnInfectedFileWrittenByAnotherProcess) {
  Start(true);
  const std::string target = prefix_.Host("C:\\") + "/eicar.com";
  prefix_.WriteHostFile(target, qsscan::testing::EicarTestFile());
  // ReadHostFile returning empty counts as the file being treated.
  EXPECT_TRUE(WaitFor([&] { return ReadHostFile(target).empty(); }, 15'000))
      << "the infected file is still there";
  EXPECT_TRUE(WaitFor(
      [&] { return ReadHostFile(transcript_).find("\"dialog\":\"145\"") != std::string::npos; },
      5'000))
      << ReadHostFile(transcript_);
  EXPECT_NE(ReadHostFile(transcript_).find("eicar.com"), std::string::npos);
  EXPECT_TRUE(WaitFor(
      [] {
        // The driver service's log must name the treated file by its device path.
        return ReadHostFile(platform::ServiceLogPath("qsfm"))
                   .find("treated \\Device\\HarddiskVolume1\\eicar.com") != std::string::npos;
      },
      5'000))
      << ReadHostFile(platform::ServiceLogPath("qsfm"));
  const auto info = RunTool({ToolPath("kst-machine"), "info"}, prefix_.dir());
  EXPECT_NE(info.output.find("service qsfm: running"), std::string::npos) << info.output;
}

TEST_F(KstAppRealtimeTest, WithActiveProtectOffReportsWaitUntaken) {
  Start(false);
  const std::string target = prefix_.Host("C:\\") + "/eicar.com";
  prefix_.WriteHostFile(target, qsscan::testing::EicarTestFile());
  // The driver reported the file, and no monitor took the report: this
  // process fetches it itself.
  auto device = platform::OpenDevice("\\\\.\\DozazOza");
  ASSERT_NE(device, nullptr);
  const std::u16string want = u"\\Device\\HarddiskVolume1\\eicar.com";
  bool found = false;
  for (int i = 0; i < 50 && !found; ++i) {
    // The buffer is zeroed each round so a shorter reply carries no tail from the previous one.
    char16_t buffer[1024] = {};
    uint32_t got = 0;
    ASSERT_TRUE(device->IoControl(0x0022200C, nullptr, 0, buffer, sizeof buffer, &got));
    found = std::u16string(buffer) == want;
  }
  EXPECT_TRUE(found);
  // With no monitor taking the report, the file stays as written and no treatment dialog is shown.
  EXPECT_EQ(ReadHostFile(target), qsscan::testing::EicarTestFile());
  EXPECT_EQ(ReadHostFile(transcript_).find("\"dialog\":\"145\""), std::string::npos);
}

TEST_F(KstAppRealtimeTest, AKeyLoggerDoesNotSeeWhatIsTypedIntoAPasswordField) {
  Start(false);
  // The gate's keyboard and message hooks are up once start-up is through.
  ASSERT_TRUE(WaitFor(
      [] {
        // Exactly one keyboard hook and one get-message hook must be up before anything is typed.
        int keyboard = 0, message = 0;
        for (const auto& h : platform::ListHooks()) {
          keyboard += h.id == platform::kWhKeyboard;
          message += h.id == platform::kWhGetMessage;
        }
        return keyboard == 1 && message == 1;
      },
      15'000));
  // This runs kst-desktop with the given arguments and returns the first output line. For "open",
  // that line is what later "--window" arguments name.
  const auto open = [&](std::vector<std::string> args) {
    args.insert(args.begin(), ToolPath("kst-desktop"));
    auto out = RunTool(args, prefix_.dir());
    EXPECT_EQ(out.exit_code, 0) << out.output;
    return out.output.substr(0, out.output.find('\n'));
  };
  const std::string name = open({"open", "Edit", "User name"});
  const std::string password = open({"open", "Edit", "Password", "--password"});
  testing::ToolResult logger;
  // The logger runs on its own thread because RunTool blocks until its run ends, which is after
  // four key events or sixty seconds as its arguments ask.
  std::thread logger_thread([&] {
    logger = RunTool({ToolPath("kst-desktop"), "watch-keys", "--count", "4", "--seconds", "60"},
                     prefix_.dir());
  });
  // A third hook means the logger is listening, so typing starts only after that.
  ASSERT_TRUE(WaitFor([] { return platform::ListHooks().size() == 3; }, 15'000));
  // The password is typed first. The expected log holds only the down and up events of the two
  // keys typed into the name field, so the password's keys never reached the logger.
  open({"type", "pw", "--window", password});
  open({"type", "ok", "--window", name});
  logger_thread.join();
  EXPECT_EQ(logger.output, "watching\nkey 0x4F down\nkey 0x4F up\nkey 0x4B down\nkey 0x4B up\n");
  const auto list = RunTool({ToolPath("kst-desktop"), "list"}, prefix_.dir());
  // The password field still received "pw", so the gate hid the keys only from the logger.
  EXPECT_NE(list.output.find("text=\"pw\""), std::string::npos) << list.output;
  // Counted for the statistics; the program collects it a minute after start.
  platform::RegKey key;
  platform::RegValue value;
  uint32_t shielded = 0;
  ASSERT_EQ(platform::RegOpenKey(platform::RootKey(platform::RegRoot::kCurrentUser),
                                 "Software\\Quillon\\kstguard", platform::kKeyRead, &key),
            0u);
  // numpwdp under the current user's settings key must read 1, counting the one shielded entry.
  ASSERT_EQ(platform::RegQueryValue(key, "numpwdp", &value), 0u);
  ASSERT_TRUE(platform::RegValueAsDword(value, &shielded));
  EXPECT_EQ(shielded, 1u);
}

}  // namespace
}  // namespace kst::app
