/*
 * Tests the tray icon and its menu: the console view's printed lines, the JSON-lines transcript,
 * the submenu and icon chosen for each state, retries when the shell refuses the icon, re-adding
 * after a shell restart, tooltip truncation, and mouse messages on the panel window. Tests that
 * install a view reset it to nullptr at the end, because the view is a local object and would
 * otherwise be left installed after it is destroyed. The fixture tests use a fake tray view that
 * counts adds, removes and menus, a fake clock, and an event loop that sends tray callbacks to the
 * panel's window.
 */
#include "app/tray.h"

#include <gtest/gtest.h>

#include "app/panel_messages.h"
#include "core/log.h"
#include "tests/app/kstapp_fixture.h"
#include "ui/scripted_view.h"
#include "ui/view.h"

namespace kst::app {
namespace {

using testing::KstAppTest;
using testing::ReadHostFile;

using TrayTest = KstAppTest;

// The console prints only when the visible text changes. Swapping to the XP icon keeps the same
// tooltip, state and menu, so the first ModifyIcon prints nothing, while the new tooltip prints a
// "changed" line.
TEST(ConsoleTrayViewTest, PrintsWhatAPersonSeesOncePerChange) {
  ui::ScriptedView record("", "");  // whatever view the environment would choose
  ui::SetView(&record);
  ConsoleTrayView view;
  TrayIconData data;
  data.icon = kIconNormal;
  data.tooltip = "Kestrel";
  data.state = TrayMenuState::kPanelHidden;
  ::testing::internal::CaptureStdout();
  view.AddIcon(data);
  data.icon = kIconNormalXp;  // the same state under another icon: nothing new to see
  view.ModifyIcon(data);
  data.tooltip = "Kestrel: Active Protect Enabled";
  view.ModifyIcon(data);
  view.RemoveIcon();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Kestrel tray shown: \"Kestrel\", panel hidden; menu: Show Kestrel Panel, Logout "
            "Kestrel, Disable Kestrel\n"
            "Kestrel tray changed: \"Kestrel: Active Protect Enabled\", panel hidden; menu: Show "
            "Kestrel Panel, Logout Kestrel, Disable Kestrel\n"
            "Kestrel tray removed\n");
  ui::SetView(nullptr);
}

// Each tray change becomes one JSON line with the raw icon number, so the skipped repeat of
// SetPanelVisible leaves no line. "default":0 appears once SetMenuDefaultItem has run and stays in
// later records. SetNormal(false, true) moves the state to 2, which brings the File2 menu with
// separators as empty text and 0 commands.
TEST_F(TrayTest, TranscriptRecordsEachChangeWithRawIconTipAndMenu) {
  const std::string path = prefix_->dir() + "/tray-transcript.jsonl";
  // The second argument is the transcript file that the expected records are read back from.
  ui::ScriptedView view("", path);
  ui::SetView(&view);
  ConsoleTrayView console;
  Tray tray(&console);
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(tray.Create(1, "Kestrel", kIconWorkingXp));
  tray.SetPanelVisible();
  tray.SetPanelVisible();  // nothing changed: no record
  tray.SetMenuDefaultItem(0);
  tray.SetTooltipText("Kestrel: Active Protect Enabled");
  tray.SetNormal(false, true);
  tray.Remove();
  ::testing::internal::GetCapturedStdout();
  ui::SetView(nullptr);
  EXPECT_EQ(ReadHostFile(path),
            R"({"event":"tray","change":"add","icon":32517,"tooltip":"Kestrel","state":0,)"
            R"("menu":"login","items":["&Show Kestrel"],"commands":[32794]})"
            "\n"
            R"({"event":"tray","change":"modify","icon":32516,"tooltip":"Kestrel","state":1,)"
            R"("menu":"File","items":["&Hide Kestrel"],"commands":[32783]})"
            "\n"
            R"({"event":"tray","change":"modify","icon":32516,)"
            R"("tooltip":"Kestrel: Active Protect Enabled","state":1,)"
            R"("menu":"File","items":["&Hide Kestrel"],"commands":[32783],"default":0})"
            "\n"
            R"({"event":"tray","change":"modify","icon":32515,)"
            R"("tooltip":"Kestrel: Active Protect Enabled","state":2,"menu":"File2",)"
            R"("items":["&Show Kestrel Panel","","&Logout Kestrel","","&Disable Kestrel"],)"
            R"("commands":[32786,0,32783,0,32791],"default":0})"
            "\n"
            R"({"event":"tray","change":"remove"})"
            "\n");
}

// This is a table of state, expected submenu name and command list. TrayMenuFor is checked for
// each state on its own, with no tray or view involved, and the working state has no submenu and
// no items.
TEST(TrayMenuTest, EachStateOpensItsSubmenu) {
  struct Case {
    TrayMenuState state;
    const char* name;
    std::vector<uint32_t> commands;  // 0 for separators
  };
  const Case cases[] = {
      {TrayMenuState::kWorking, "", {}},
      {TrayMenuState::kLoggedOut, "login", {kCmdShowKestrel}},
      {TrayMenuState::kPanelVisible, "File", {kCmdHideKestrel}},
      {TrayMenuState::kPanelHidden, "File2", {kCmdShowPanel, 0, kCmdHideKestrel, 0, kCmdDisable}},
      {TrayMenuState::kDisabled, "file3", {kCmdEnable}},
  };
  for (const Case& c : cases) {
    const TrayMenu menu = TrayMenuFor(c.state);
    EXPECT_EQ(menu.name, c.name);
    std::vector<uint32_t> commands;
    for (const TrayMenuItem& item : menu.items) commands.push_back(item.command);
    EXPECT_EQ(commands, c.commands) << c.name;
  }
  // "&Logout Kestrel" only hides the panel, like "&Hide Kestrel".
  EXPECT_EQ(TrayMenuFor(TrayMenuState::kPanelHidden).items[2].text, "&Logout Kestrel");
}

// The fixture's machine uses the XP icon set. Logged out shares the normal XP icon, and the
// disabled icon is picked when the second argument is true.
TEST_F(TrayTest, IconsFollowTheStateWithTheXpSet) {
  // The default test machine is Windows XP.
  EXPECT_EQ(TrayIconFor(TrayMenuState::kWorking, false), kIconWorkingXp);
  EXPECT_EQ(TrayIconFor(TrayMenuState::kPanelVisible, false), kIconPanelVisibleXp);
  EXPECT_EQ(TrayIconFor(TrayMenuState::kLoggedOut, false), kIconNormalXp);
  EXPECT_EQ(TrayIconFor(TrayMenuState::kDisabled, true), kIconDisabledXp);
}

TEST(TrayIconOtherSystemsTest, IconsOfOtherSystems) {
  // The options are built by a lambda that runs at once, so the prefix is made for a machine with
  // os "2000", and the same states map to the icons without the XP suffix.
  testing::TempPrefix prefix([] {
    platform::CreateMachineOptions options;
    options.os = "2000";
    return options;
  }());
  EXPECT_EQ(TrayIconFor(TrayMenuState::kWorking, false), kIconWorking);
  EXPECT_EQ(TrayIconFor(TrayMenuState::kPanelVisible, false), kIconPanelVisible);
  EXPECT_EQ(TrayIconFor(TrayMenuState::kPanelHidden, false), kIconNormal);
  EXPECT_EQ(TrayIconFor(TrayMenuState::kDisabled, true), kIconDisabled);
}

// The view refuses exactly one add. Create waits 3000 ms on the fake clock, tries a second time
// and succeeds, so it still returns true.
TEST_F(TrayTest, RefusedIconIsTriedOnceMoreAfterThreeSeconds) {
  tray_view_.refuse_adds = 1;
  const int64_t before = clock_.NowMs();
  EXPECT_TRUE(tray_.Create(1, "Kestrel", kIconNormal));
  EXPECT_EQ(tray_view_.adds, 2);
  EXPECT_EQ(clock_.NowMs() - before, 3000);
}

// With more refusals than tries, Create stops after two adds, returns false and writes the log
// line. After that there is no icon, so later changes are dropped and never reach the view.
TEST_F(TrayTest, TwiceRefusedIconIsLoggedAndTheProgramGoesOn) {
  tray_view_.refuse_adds = 5;
  EXPECT_FALSE(tray_.Create(1, "Kestrel", kIconNormal));
  EXPECT_EQ(tray_view_.adds, 2);
  const std::string log = ReadHostFile(prefix_->Host(core::LogFilePath()));
  EXPECT_NE(log.find("Can't add icon on shell"), std::string::npos);
  tray_.SetTooltipText("changed");  // no icon: nothing reaches the view
  EXPECT_TRUE(tray_view_.changes.empty());
}

// A shell restart removes the icon and adds it again using the data the tray holds. The last
// change must therefore carry the tooltip and icon that were in force before the restart.
TEST_F(TrayTest, ShellRestartAddsTheSameIconAgain) {
  ASSERT_TRUE(tray_.Create(1, "Kestrel", kIconNormal));
  tray_.SetTooltipText("Kestrel: Active Protect Enabled");
  tray_.SetPanelVisible();
  const TrayIconData before = tray_.data();
  tray_.OnTaskbarCreated();
  EXPECT_EQ(tray_view_.removes, 1);
  EXPECT_EQ(tray_view_.adds, 2);
  EXPECT_EQ(tray_view_.changes.back().tooltip, before.tooltip);
  EXPECT_EQ(tray_view_.changes.back().icon, before.icon);
}

// An 80-character name comes back cut to its first 63 characters.
TEST_F(TrayTest, TooltipKeepsAtMostSixtyThreeCharacters) {
  ASSERT_TRUE(tray_.Create(1, std::string(80, 'k'), kIconNormal));
  EXPECT_EQ(tray_.data().tooltip.size(), 63u);
}

// A right-click reaches the tray as kTrayCallbackMessage with kWmRButtonUp in the lparam, sent to
// the panel's window. No menu opens in the working state. Once logged in with the panel hidden,
// the File2 menu opens, and choosing Disable leaves the next right-click on the disabled state's
// "file3" menu.
TEST_F(TrayTest, RightClickOpensTheMenuOfTheStateAndNoneWhileWorking) {
  OpenPanel();
  const ui::WindowHandle panel = switchboard_->window();
  tray_.SetWorking();
  loop_->SendMessage(panel, kTrayCallbackMessage, 0, kWmRButtonUp);
  EXPECT_EQ(tray_view_.menus, 0);

  tray_.SetNormal(false, true);  // logged in, panel hidden
  tray_view_.menu_answer = kCmdDisable;
  loop_->SendMessage(panel, kTrayCallbackMessage, 0, kWmRButtonUp);
  EXPECT_EQ(tray_view_.menus, 1);
  EXPECT_EQ(tray_view_.last_menu.name, "File2");
  // The loop is run until idle before the check, so any work posted by the menu choice has been
  // handled.
  loop_->RunUntilIdle();
  EXPECT_TRUE(app_.disabled);  // the chosen command reached the panel

  tray_view_.menu_answer = 0;
  loop_->SendMessage(panel, kTrayCallbackMessage, 0, kWmRButtonUp);
  EXPECT_EQ(tray_view_.last_menu.name, "file3");
}

// A left double-click on the icon only posts its request, so the window counts as shown only after
// the loop has run.
TEST_F(TrayTest, DoubleClickPostsTheShowRequest) {
  OpenPanel();
  loop_->SendMessage(switchboard_->window(), kTrayCallbackMessage, 0, kWmLButtonDblClk);
  loop_->RunUntilIdle();
  EXPECT_EQ(switchboard_->window_state(), WindowState::kShown);
}

}  // namespace
}  // namespace kst::app
