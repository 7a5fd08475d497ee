// IdleHook.dll loaded by a stand-in main program in its own process, input
// fed by this test, and a key logger in a third process.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/hooks.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "tests/support/temp_prefix.h"

namespace kst::idlehook {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The ".IdlHook" words this test reads through its own mapping.
constexpr size_t kLastInput = 3, kMouseX = 4, kPassword = 6, kBrowser = 7;

// Each test runs IdleHook.dll inside idlehook_probe and reads back what the library leaves behind.
// That means the listed hooks by kind, words of the shared .IdlHook section, and flags under the
// user's registry settings.
class IdleHookTest : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv("DISPLAY"); }
  // Stopping the probe here also ends a probe left running by a failed assertion.
  void TearDown() override { StopProbe(); }

  // Starts the stand-in program with the exports to call; returns once it
  // has called them.
  void StartProbe(std::vector<std::string> exports) {
    // Any earlier probe is stopped first, so only one probe thread exists at a time.
    StopProbe();
    // A fresh numbered marker for each probe means an older stop file cannot end the new probe at
    // once.
    marker_ = prefix_.dir() + "/probe-" + std::to_string(++probes_);
    std::vector<std::string> argv = {testing::ToolPath("idlehook_probe"),
                                     testing::ToolPath("IdleHook.dll"), marker_};
    argv.insert(argv.end(), exports.begin(), exports.end());
    // RunTool waits for the probe to exit, so it runs on its own thread. probe_result_ is read for
    // the exit code only after the join in StopProbe.
    probe_ = std::thread([argv, this] { probe_result_ = testing::RunTool(argv, prefix_.dir()); });
    // Polls every 10 ms for at most 3000 rounds, about 30 s, for the ready file the probe writes
    // after its calls.
    for (int i = 0; i < 3000 && !fs::exists(marker_ + ".ready"); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(marker_ + ".ready")) << probe_result_.output;
  }
  void StopProbe() {
    if (!probe_.joinable()) return;
    // The probe polls for this file and returns 0 once it appears.
    std::ofstream(marker_) << "stop\n";
    probe_.join();
    // Per the probe's own code, a nonzero code means bad arguments (2), a failed dlopen (3) or a
    // missing export (4).
    EXPECT_EQ(probe_result_.exit_code, 0) << probe_result_.output;
  }
  // Counts listed hooks of the given kind, including those installed by the probe and by the key
  // logger.
  size_t Hooks(int id) {
    size_t n = 0;
    for (const platform::HookInfo& h : platform::ListHooks()) n += h.id == id;
    return n;
  }
  uint32_t Word(size_t index) {
    // The section is opened on first use. Its 44 bytes hold eleven 32-bit words, indexed by the
    // constants at the top of the file.
    if (!section_) section_ = platform::SharedSection::Open(".IdlHook", 44);
    // The volatile read fetches the value anew on each call rather than reusing an earlier load.
    return static_cast<const volatile uint32_t*>(section_->data())[index];
  }
  // A missing key, a missing value or a value that is not a DWORD all read as 0.
  uint32_t UserFlag(const char* name) {
    platform::RegKey key;
    platform::RegValue value;
    uint32_t number = 0;
    if (platform::RegOpenKey(platform::RootKey(platform::RegRoot::kCurrentUser),
                             "Software\\Quillon\\kstguard", platform::kKeyRead, &key) != 0 ||
        platform::RegQueryValue(key, name, &value) != 0 || !platform::RegValueAsDword(value, &number))
      return 0;
    return number;
  }

  testing::TempPrefix prefix_;
  std::thread probe_;
  testing::ToolResult probe_result_;
  std::string marker_;
  int probes_ = 0;
  std::unique_ptr<platform::SharedSection> section_;
};

TEST_F(IdleHookTest, TheKeyboardHookLivesWhileEitherFeatureIsOn) {
  struct Case {
    std::vector<std::string> calls;
    size_t keyboard, mouse, message;
  };
  // These cases show that IdleUIInit brings a mouse hook and PPSUIInit a message hook. One
  // keyboard hook is shared and stays while either feature is on. Calling PPSUIInit twice installs
  // nothing more.
  const Case cases[] = {
      {{"IdleUIInit"}, 1, 1, 0},
      {{"IdleUIInit", "PPSUIInit"}, 1, 1, 1},
      {{"PPSUIInit", "IdleUIInit"}, 1, 1, 1},
      {{"IdleUIInit", "PPSUIInit", "IdleUITerm"}, 1, 0, 1},
      {{"IdleUIInit", "PPSUIInit", "PPSUITerm"}, 1, 1, 0},
      {{"IdleUIInit", "PPSUIInit", "PPSUITerm", "IdleUITerm"}, 0, 0, 0},
      {{"PPSUIInit", "PPSUIInit"}, 1, 0, 1},
  };
  for (const Case& c : cases) {
    std::string calls;
    for (const auto& call : c.calls) calls += call + " ";
    SCOPED_TRACE(calls);
    // Each case starts a new probe, so the counts begin from no hooks.
    StartProbe(c.calls);
    EXPECT_EQ(Hooks(platform::kWhKeyboard), c.keyboard);
    EXPECT_EQ(Hooks(platform::kWhMouse), c.mouse);
    EXPECT_EQ(Hooks(platform::kWhGetMessage), c.message);
    StopProbe();
  }
}

TEST_F(IdleHookTest, KeyLoggerSeesNoKeysTypedIntoPasswordFieldsOrTheBrowser) {
  StartProbe({"PPSUIInit"});
  const platform::Hwnd edit = platform::CreateDesktopWindow("Edit", "name", platform::kWsVisible);
  const platform::Hwnd password = platform::CreateDesktopWindow(
      "Edit", "password", platform::kWsVisible | platform::kEsPassword);
  const platform::Hwnd browser =
      platform::CreateDesktopWindow("Internet Explorer_Server", "", platform::kWsVisible);
  // The logger installs its hook after the gate's, so it starts at the head.
  testing::ToolResult logger;
  // The logger waits for 8 key events or 60 s, so it runs on its own thread while this one types.
  std::thread logger_thread([&] {
    logger = testing::RunTool({testing::ToolPath("kst-desktop"), "watch-keys", "--count", "8",
                               "--seconds", "60"},
                              prefix_.dir());
  });
  // Typing waits until the logger's keyboard hook has joined the probe's, so the logger is in
  // place for the first key.
  for (int i = 0; i < 3000 && Hooks(platform::kWhKeyboard) < 2; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(Hooks(platform::kWhKeyboard), 2u);

  ASSERT_TRUE(platform::TypeText(edit, "ab"));
  ASSERT_TRUE(platform::TypeText(password, "cd"));
  ASSERT_TRUE(platform::TypeText(browser, "gh"));
  ASSERT_TRUE(platform::TypeText(edit, "ef"));
  logger_thread.join();

  // Each typed character gives a down and an up event. The logger gets the 8 events for "ab" and
  // "ef" and none for the password field or the browser window.
  EXPECT_EQ(logger.output,
            "watching\nkey 0x41 down\nkey 0x41 up\nkey 0x42 down\nkey 0x42 up\n"
            "key 0x45 down\nkey 0x45 up\nkey 0x46 down\nkey 0x46 up\n");
  // The keystrokes still reach their windows.
  EXPECT_EQ(platform::GetDesktopWindow(password)->text, "cd");
  EXPECT_EQ(platform::GetDesktopWindow(browser)->text, "gh");
  EXPECT_EQ(platform::GetDesktopWindow(edit)->text, "abef");
  // Each flag reads 1 even though two characters went into each window. The password and browser
  // words of the section read 0 after the typing.
  EXPECT_EQ(UserFlag("numpwdp"), 1u);
  EXPECT_EQ(UserFlag("numiep"), 1u);
  EXPECT_EQ(Word(kPassword), 0u);
  EXPECT_EQ(Word(kBrowser), 0u);
}

TEST_F(IdleHookTest, WithoutTheGateTheLoggerSeesEverything) {
  StartProbe({"IdleUIInit"});
  const platform::Hwnd password = platform::CreateDesktopWindow(
      "Edit", "password", platform::kWsVisible | platform::kEsPassword);
  testing::ToolResult logger;
  std::thread logger_thread([&] {
    logger = testing::RunTool(
        {testing::ToolPath("kst-desktop"), "watch-keys", "--count", "2", "--seconds", "60"},
        prefix_.dir());
  });
  for (int i = 0; i < 3000 && Hooks(platform::kWhKeyboard) < 2; ++i) std::this_thread::sleep_for(10ms);
  // With only IdleUIInit called, the password key reaches the logger and numpwdp stays 0.
  ASSERT_TRUE(platform::TypeText(password, "c"));
  logger_thread.join();
  EXPECT_EQ(logger.output, "watching\nkey 0x43 down\nkey 0x43 up\n");
  EXPECT_EQ(UserFlag("numpwdp"), 0u);
}

TEST_F(IdleHookTest, IdleTimeAdvancesAndResetsWithInput) {
  StartProbe({"IdleUIInit"});
  const platform::Hwnd edit = platform::CreateDesktopWindow("Edit", "", platform::kWsVisible);
  // Comparing a signed 32-bit difference keeps "newer" correct even when the unsigned value wraps
  // past 2^32.
  auto newer = [](uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; };

  // The word at kLastInput holds the last input time. It is read before each input and compared
  // after it.
  uint32_t last = Word(kLastInput);
  // Waiting 20 ms ensures that a fresh input time differs from the one just read.
  std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(platform::SendMouse(platform::kWmMouseMove, {10, 20}));
  EXPECT_TRUE(newer(Word(kLastInput), last));
  // The mouse X word now holds the X of the reported point, 10.
  EXPECT_EQ(Word(kMouseX), 10u);

  // A move report without movement is no input; a click at the same place is.
  last = Word(kLastInput);
  std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(platform::SendMouse(platform::kWmMouseMove, {10, 20}));
  EXPECT_EQ(Word(kLastInput), last);
  ASSERT_TRUE(platform::SendMouse(platform::kWmLButtonDown, {10, 20}));
  EXPECT_TRUE(newer(Word(kLastInput), last));

  last = Word(kLastInput);
  std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(platform::TypeText(edit, "x"));
  EXPECT_TRUE(newer(Word(kLastInput), last));
}

TEST_F(IdleHookTest, HooksOfAProgramThatEndedAreDroppedAndTheStateStartsAfresh) {
  StartProbe({"PPSUIInit", "SetDataProtector"});
  StopProbe();  // ends without PPSUITerm
  // Once the probe has ended, no hook of it is listed.
  EXPECT_TRUE(platform::ListHooks().empty());
  const platform::Hwnd edit = platform::CreateDesktopWindow("Edit", "", platform::kWsVisible);
  // With the hooks gone, typing reaches the window as plain text.
  EXPECT_TRUE(platform::TypeText(edit, "x"));
  EXPECT_EQ(platform::GetDesktopWindow(edit)->text, "x");
  // A new main program installs its hooks again instead of trusting stale handles.
  StartProbe({"PPSUIInit"});
  // Exactly one keyboard hook and one message hook, the same as after a first PPSUIInit.
  EXPECT_EQ(Hooks(platform::kWhKeyboard), 1u);
  EXPECT_EQ(Hooks(platform::kWhGetMessage), 1u);
}

}  // namespace
}  // namespace kst::idlehook
