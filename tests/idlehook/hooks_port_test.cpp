// The Hooks port in one process: windows, chain order and passing on.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/hooks.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

// Each hook procedure appends one line here, so the tests can compare the exact call order.
std::vector<std::string> g_calls;
// These flags switch First between passing the call on and ending the chain by returning
// g_first_result.
bool g_first_passes = true;
intptr_t g_first_result = 0;

// Logs the key from wparam. Unless g_first_passes is set, it returns without calling
// CallNextHookEx, so hooks further down the chain are not called.
intptr_t First(int code, uintptr_t wparam, intptr_t lparam) {
  g_calls.push_back("first " + std::to_string(wparam));
  if (g_first_passes) return CallNextHookEx(0, code, wparam, lparam);
  return g_first_result;
}
intptr_t Second(int code, uintptr_t wparam, intptr_t lparam) {
  g_calls.push_back("second " + std::to_string(wparam));
  return CallNextHookEx(0, code, wparam, lparam);
}
// lparam points at a message record. The logged line gives its message number and target window,
// so the test can tell which message passed at which point.
intptr_t Messages(int code, uintptr_t, intptr_t lparam) {
  const auto* msg = reinterpret_cast<const Msg*>(lparam);
  g_calls.push_back("msg " + std::to_string(msg->message) + " to " + std::to_string(msg->hwnd));
  return CallNextHookEx(0, code, 0, lparam);
}

class HooksPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The globals outlive each test, so they are reset before every one.
    g_calls.clear();
    g_first_passes = true;
    g_first_result = 0;
  }
  // This prefix's directory is passed to every run of kst-desktop.
  testing::TempPrefix prefix_;
};

TEST_F(HooksPortTest, WindowsHaveClassStyleAndFocus) {
  Hwnd edit = CreateDesktopWindow("Edit", "name", kWsVisible);
  Hwnd password = CreateDesktopWindow("Edit", "password", kWsVisible | kEsPassword);
  ASSERT_NE(edit, 0u);
  EXPECT_EQ(GetFocus(), password);  // the newest window comes to the front
  EXPECT_TRUE(GetWindowLong(password, kGwlStyle) & kEsPassword);
  EXPECT_FALSE(GetWindowLong(edit, kGwlStyle) & kEsPassword);
  // A four-byte buffer holds three characters plus the terminator, so "Edit" comes back cut to
  // "Edi" with a count of 3.
  char name[4];
  EXPECT_EQ(GetClassName(edit, name, sizeof name), 3);
  EXPECT_STREQ(name, "Edi");
  ASSERT_TRUE(SetFocus(edit));
  // Window 0 sends the text to the focused window, which SetFocus has just made edit.
  ASSERT_TRUE(TypeText(0, "hi"));
  EXPECT_EQ(GetDesktopWindow(edit)->text, "hi");
  ASSERT_TRUE(DestroyDesktopWindow(edit));
  // Destroying the focused window leaves nothing focused. Later calls on its handle fail with
  // error 1400 and read a style of 0.
  EXPECT_EQ(GetFocus(), 0u);
  EXPECT_FALSE(SendKey(edit, 'A', false, 'a'));
  EXPECT_EQ(GetLastError(), 1400u);
  EXPECT_EQ(GetWindowLong(edit, kGwlStyle), 0u);
}

TEST_F(HooksPortTest, NewestHookFirstAndAHookThatDoesNotPassOnEndsTheChain) {
  Hwnd edit = CreateDesktopWindow("Edit", "", kWsVisible);
  // Second is installed before First, so First, being newest, runs at the head of the chain.
  Hhook second = SetWindowsHookEx(kWhKeyboard, Second, nullptr, 0);
  Hhook first = SetWindowsHookEx(kWhKeyboard, First, nullptr, 0);
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(SendKey(edit, 'A', false, 'a'));
  // wparam carries the key, so 'A' is logged as 65.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"first 65", "second 65"}));

  g_calls.clear();
  g_first_passes = false;  // returns 0 without passing on: key still delivered
  ASSERT_TRUE(SendKey(edit, 'B', false, 'b'));
  EXPECT_EQ(g_calls, std::vector<std::string>{"first 66"});
  EXPECT_EQ(GetDesktopWindow(edit)->text, "ab");

  g_first_result = 1;  // nonzero: the key is thrown away
  ASSERT_TRUE(SendKey(edit, 'C', false, 'c'));
  EXPECT_EQ(GetDesktopWindow(edit)->text, "ab");

  ASSERT_TRUE(UnhookWindowsHookEx(first));
  // Unhooking the same handle a second time fails with 1404.
  EXPECT_FALSE(UnhookWindowsHookEx(first));
  EXPECT_EQ(GetLastError(), 1404u);
  g_calls.clear();
  ASSERT_TRUE(SendKey(edit, 'D', false, 'd'));
  // With First gone, only Second sees 'D', logged as 68.
  EXPECT_EQ(g_calls, std::vector<std::string>{"second 68"});
  UnhookWindowsHookEx(second);
}

TEST_F(HooksPortTest, GetMessageHooksSeeTheKeyBeforeTheKeyboardHooksAndTheCharacterAfter) {
  Hwnd edit = CreateDesktopWindow("Edit", "", kWsVisible);
  Hhook messages = SetWindowsHookEx(kWhGetMessage, Messages, nullptr, 0);
  Hhook keys = SetWindowsHookEx(kWhKeyboard, Second, nullptr, 0);
  ASSERT_TRUE(SendKey(edit, 'A', false, 'a'));
  const std::string to = " to " + std::to_string(edit);
  // The keyboard hook's call falls between two message records: message 256 before it and 258
  // after it, both sent to edit.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"msg 256" + to, "second 65", "msg 258" + to}));
  UnhookWindowsHookEx(messages);
  UnhookWindowsHookEx(keys);
  // 99 is not a hook kind the port accepts, so installing fails and sets kErrorInvalidParameter.
  EXPECT_EQ(SetWindowsHookEx(99, Second, nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

TEST_F(HooksPortTest, DesktopToolOpensTypesAndRefusesWhatItCannotDo) {
  // Runs kst-desktop with the given arguments and returns its exit code and output.
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), testing::ToolPath("kst-desktop"));
    return testing::RunTool(args, prefix_.dir());
  };
  testing::ToolResult open = run({"open", "Edit", "Password", "--password"});
  ASSERT_EQ(open.exit_code, 0) << open.output;
  // The first line printed by open is the new window's handle, which later commands take with
  // --window.
  const std::string hwnd = open.output.substr(0, open.output.find('\n'));
  EXPECT_EQ(run({"type", "secret", "--window", hwnd}).exit_code, 0);
  // The window that the tool opened and typed into is read back here through GetDesktopWindow.
  const std::optional<WindowInfo> window = GetDesktopWindow(static_cast<Hwnd>(std::stoul(hwnd)));
  ASSERT_TRUE(window.has_value());
  EXPECT_EQ(window->text, "secret");
  EXPECT_TRUE(window->style & kEsPassword);
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case refused[] = {
      {{"type", "x", "--window", "999"}, "no window 999"},
      {{"close", "999"}, "no window 999"},
      {{"open"}, "open needs a class name and may take a title"},
      {{"move", "1"}, "move needs X and Y"},
      {{"dance"}, "unknown command dance"},
  };
  // Every refused command exits with 2 and prints a single line. That line starts with
  // "kst-desktop: " and holds the output's only newline.
  for (const Case& c : refused) {
    testing::ToolResult out = run(c.args);
    EXPECT_EQ(out.exit_code, 2) << c.says;
    EXPECT_TRUE(out.output.starts_with(std::string("kst-desktop: ") + c.says)) << out.output;
    EXPECT_EQ(out.output.find('\n'), out.output.size() - 1) << out.output;
  }
  EXPECT_EQ(run({"--help"}).exit_code, 0);
}

}  // namespace
}  // namespace kst::platform
