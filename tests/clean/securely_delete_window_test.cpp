/*
 * Tests the Securely Delete window: its list of paths, whether preset or dropped, the object count
 * in its status item, and what a run does to the list and to the window. A window must be opened
 * on an event loop before drops or presses. DoModal then runs the loop until the window ends, and
 * commands posted before it act as the user's presses. With presets, a finished run closes the
 * window. Without them, the paths that survive stay listed and the window stays open.
 */
#include "clean/securely_delete_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/clean/clean_fixture.h"
#include "ui/queue_event_loop.h"
#include "ui/scripted_view.h"
#include "ui/virtual_time_event_loop.h"

namespace kst::clean {
namespace {

class SecurelyDeleteWindowTest : public testing::CleanFixture {
 protected:
  void Consent() { view_.Then(ui::IDOK, 1).Then(ui::IDOK); }
  // Reads the status text that view_ holds for this window's objects item, which tests compare
  // with objects_text.
  const std::string& Status(const SecurelyDeleteWindow& w) {
    return view_.items[w.window()][kStatusObjectsId];
  }

  platform::FakeClock clock_;
  // Declared after clock_ because its initializer takes clock_'s address, and members are built in
  // declaration order.
  ui::VirtualTimeEventLoop loop_{&clock_};
};

TEST_F(SecurelyDeleteWindowTest, PresetPathsFillTheListAndCountAsObjects) {
  Write("C:\\x\\a.txt", "a");
  Write("C:\\x\\b.txt", "b");
  SecurelyDeleteWindow window({"C:\\x\\a.txt", "C:\\x\\b.txt"});
  window.Open(loop_);
  const ui::DialogRequest& shown = view_.opened.at(window.window());
  EXPECT_EQ(shown.dialog, "1157");
  EXPECT_EQ(shown.caption, "Securely Delete");
  EXPECT_EQ(window.entries().size(), 2u);
  EXPECT_EQ(window.objects_text(), "2 objects");
  EXPECT_EQ(Status(window), "2 objects");
}

TEST_F(SecurelyDeleteWindowTest, RefusesADropWithAFileNameAlreadyListed) {
  SecurelyDeleteWindow window;
  window.Open(loop_);
  // "object" is singular for both 0 and 1, and the plural starts at 2.
  EXPECT_EQ(window.objects_text(), "0 object");
  // The return value is the number of paths the drop accepted.
  EXPECT_EQ(window.DropFiles({"C:\\y\\REPORT.DOC"}), 1);
  EXPECT_EQ(Status(window), "1 object");
  // Same name in another folder and case is refused; the rest of the drop is taken.
  EXPECT_EQ(window.DropFiles({"C:\\x\\report.doc", "C:\\x\\other.doc"}), 1);
  EXPECT_EQ(window.entries(), (std::vector<std::string>{"C:\\y\\REPORT.DOC", "C:\\x\\other.doc"}));
  EXPECT_EQ(Status(window), "2 objects");
  // The refused name brings exactly one warning, shown while the rest of that drop is still taken.
  ASSERT_EQ(view_.shown.size(), 1u);
  EXPECT_EQ(view_.shown[0].JoinedText(),
            "The list already contains the same filename as what you are trying to drag in!\n\n"
            "You cannot perform this action!");
  EXPECT_EQ(view_.shown[0].caption, "Warning!");
}

TEST_F(SecurelyDeleteWindowTest, DropsArriveAsMessagesToo) {
  SecurelyDeleteWindow window;
  window.Open(loop_);
  const std::vector<std::string> dropped = {"C:\\a.txt", "C:\\b.txt"};
  // The vector's address travels in lparam, and the send returns the accepted count, 2, just as
  // DropFiles does.
  EXPECT_EQ(
      loop_.SendMessage(window.window(), kWmDropFiles, 0, reinterpret_cast<ui::LParam>(&dropped)),
      2);
  EXPECT_EQ(window.entries(), dropped);
}

TEST_F(SecurelyDeleteWindowTest, WithPresetsTheWindowClosesAfterTheRun) {
  Write("C:\\x\\a.txt", "a");
  SecurelyDeleteWindow window({"C:\\x\\a.txt"});
  Consent();
  const ui::WindowHandle handle = window.Open(loop_);
  // The posted IDOK acts as the Securely Delete press once DoModal runs the loop, and Consent
  // answers its two dialogs.
  loop_.PostMessage(handle, ui::kWmCommand, ui::IDOK, 0);
  EXPECT_EQ(window.DoModal(loop_), ui::IDOK);
  EXPECT_FALSE(Exists("C:\\x\\a.txt"));
  EXPECT_FALSE(loop_.IsWindow(handle));
  EXPECT_EQ(view_.closed, (std::vector<ui::WindowHandle>{handle}));
}

TEST_F(SecurelyDeleteWindowTest, WithoutPresetsTheSurvivorsStayListed) {
  Write("C:\\x\\a.txt", "a");
  Write("C:\\x\\held.txt", "h");
  Write("C:\\x\\c.txt", "c");
  // With only read sharing, held.txt cannot be deleted, so the run stops there and c.txt is never
  // tried.
  auto held = platform::File::Open("C:\\x\\held.txt", platform::kGenericRead, platform::kShareRead,
                                   platform::Disposition::kOpenExisting);
  ASSERT_NE(held, nullptr);
  SecurelyDeleteWindow window;
  window.Open(loop_);
  window.DropFiles({"C:\\x\\a.txt", "C:\\x\\held.txt", "C:\\x\\c.txt"});
  Consent();
  window.PressSecurelyDelete();
  EXPECT_TRUE(window.open());
  // a.txt went before the stop. The held file and everything after it stay listed, in their
  // original order.
  EXPECT_EQ(window.entries(), (std::vector<std::string>{"C:\\x\\held.txt", "C:\\x\\c.txt"}));
  EXPECT_EQ(Status(window), "2 objects");

  held.reset();
  Consent();
  // With the handle released, a second run empties the list, but the window still does not close.
  window.PressSecurelyDelete();
  EXPECT_TRUE(window.entries().empty());
  EXPECT_EQ(Status(window), "0 object");
  EXPECT_TRUE(window.open());
}

TEST_F(SecurelyDeleteWindowTest, DeclinedRunKeepsTheListAndCancelCloses) {
  Write("C:\\x\\a.txt", "a");
  SecurelyDeleteWindow window({"C:\\x\\a.txt"});
  const ui::WindowHandle handle = window.Open(loop_);
  // Cancelling the first confirmation declines the run. The second posted command then closes the
  // window, and DoModal returns that IDCANCEL.
  view_.Then(ui::IDCANCEL);
  loop_.PostMessage(handle, ui::kWmCommand, ui::IDOK, 0);
  loop_.PostMessage(handle, ui::kWmCommand, ui::IDCANCEL, 0);
  EXPECT_EQ(window.DoModal(loop_), ui::IDCANCEL);
  EXPECT_EQ(Read("C:\\x\\a.txt"), "a");
  EXPECT_EQ(window.entries(), (std::vector<std::string>{"C:\\x\\a.txt"}));
}

TEST_F(SecurelyDeleteWindowTest, AScriptedViewDrivesAWindowWithPresets) {
  Write("C:\\x\\a.txt", "a");
  // The script presses the window's button, then answers the single-path dialogs with the same
  // consent Consent gives.
  ui::ScriptedView scripted(
      "window:1157 => button=\"&Securely Delete\"\n"
      "dialog:1152 => IDOK radio=1\n"
      "dialog:1153 => IDOK\n",
      "");
  // Both globals are set back right after DoModal, since scripted and loop_ live only for this
  // test.
  ui::SetView(&scripted);
  ui::SetEventLoop(&loop_);
  SecurelyDeleteWindow window({"C:\\x\\a.txt"});
  const intptr_t result = window.DoModal(loop_);
  ui::SetEventLoop(nullptr);
  ui::SetView(&view_);
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_FALSE(Exists("C:\\x\\a.txt"));
  std::string transcript;
  // Lines are joined so the checks can look for the window's open event and for dialog 1153 having
  // been reached.
  for (const std::string& line : scripted.transcript()) transcript += line + "\n";
  EXPECT_NE(transcript.find("\"event\":\"open\""), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("\"dialog\":\"1153\""), std::string::npos) << transcript;
}

}  // namespace
}  // namespace kst::clean
