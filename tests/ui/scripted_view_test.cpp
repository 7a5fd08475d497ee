/*
 * Exercises ScriptedView, which answers each dialog request from a script of "conditions =>
 * answer" rules and writes one JSON object per dialog or window event to a transcript. A view is
 * built from the script text and a transcript path. With an empty path, or one that cannot be
 * opened, the lines stay in memory and transcript() returns them. Rules are tried in file order
 * and are used up after one answer unless marked always. A faulty line is reported in errors() and
 * dropped. A dialog that no rule answers gets its cancel answer and is marked unanswered.
 */
#include "ui/scripted_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/clock.h"
#include "ui/message_box.h"
#include "ui/virtual_time_event_loop.h"

namespace kst::ui {
namespace {

// Mirrors dialog 1152: the No radio starts checked and there is no Yes button, which the
// unanswered test relies on.
DialogRequest SecurelyDeleteConfirmation(const std::string& path) {
  DialogRequest request;
  request.dialog = "1152";
  request.caption = "Question";
  request.Text("Do you want to Securely Delete the following file/folder?\n\n" + path)
      .Radio(1140, "&No, I don't.", true)
      .Radio(1141, "&Yes, I do.")
      .Button(IDOK, "&OK")
      .Button(IDCANCEL, "&Cancel");
  return request;
}

TEST(ScriptedViewTest, RulesMatchByDialogCaptionOrTextInFileOrder) {
  ScriptedView view(
      "# answers for one run\n"
      "dialog:1152 => IDOK radio=1\n"
      "caption:\"Warning!\" text:\"system file\" => IDYES\n"
      "text:\"stop the scan\" => no always\n"
      "* => button=cancel\n",
      "");
  ASSERT_TRUE(view.errors().empty()) << view.errors()[0];

  const DialogRequest confirm = SecurelyDeleteConfirmation("C:\\a.txt");
  DialogResult result = view.ShowDialog(0, confirm);
  EXPECT_EQ(result.button, IDOK);
  // radio=1 is the zero-based index of the radio to check, here the Yes radio.
  EXPECT_EQ(result.ChosenRadio(confirm), 1);
  EXPECT_FALSE(result.unanswered);

  // The 1152 rule was used up; the catch-all answers now.
  result = view.ShowDialog(0, confirm);
  // The catch-all only presses Cancel, so no radio changes.
  EXPECT_EQ(result.button, IDCANCEL);
  EXPECT_EQ(result.ChosenRadio(confirm), 0);  // as initially checked

  const DialogRequest system =
      MessageBoxRequest("The selected file(s)/folder(s) may contain system file(s).", "Warning!",
                        MB_YESNOCANCEL | MB_DEFBUTTON2);
  // The text condition matches part of the text, not all of it.
  EXPECT_EQ(view.ShowDialog(0, system).button, IDYES);

  const DialogRequest stop =
      MessageBoxRequest("Are you sure you want to stop the scan?", "Question", MB_YESNO);
  // always keeps the rule alive, so it answers every time.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(view.ShowDialog(0, stop).button, IDNO);
}

TEST(ScriptedViewTest, UnansweredDialogGetsItsCancelAnswerAndSaysSo) {
  // The rule matches by dialog, but its answer cannot be given, so 1152 falls back like the other
  // cases.
  ScriptedView view("dialog:1152 => IDYES\n", "");  // 1152 has no Yes button
  const struct {
    DialogRequest request;
    int expected;
  } cases[] = {
      {MessageBoxRequest("t", "c", MB_OK), IDOK},
      {MessageBoxRequest("t", "c", MB_OKCANCEL), IDCANCEL},
      {MessageBoxRequest("t", "c", MB_YESNO), IDNO},
      {MessageBoxRequest("t", "c", MB_YESNOCANCEL), IDCANCEL},
      {SecurelyDeleteConfirmation("C:\\x"), IDCANCEL},
  };
  // Cancel answers: OK for an OK box, No for Yes/No, and Cancel wherever a Cancel button exists.
  for (const auto& c : cases) {
    const DialogResult result = view.ShowDialog(0, c.request);
    EXPECT_EQ(result.button, c.expected) << c.request.dialog;
    EXPECT_TRUE(result.unanswered);
  }
  const auto lines = view.transcript();
  ASSERT_EQ(lines.size(), 5u);
  for (const std::string& line : lines) {
    EXPECT_NE(line.find("\"unanswered\":true"), std::string::npos) << line;
  }
  // The fifth dialog is 1152; its line also names the script line whose answer did not fit.
  EXPECT_NE(lines[4].find("\"error\":\"line 1: the answer names no button of this dialog\""),
            std::string::npos)
      << lines[4];
}

TEST(ScriptedViewTest, TranscriptIsOneJsonObjectPerLine) {
  const std::string dir = ::testing::TempDir() + "/scripted-view-transcript";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/t.jsonl";
  std::filesystem::remove(path);
  {
    // edit= values fill the edits in request order and are quoted when they hold a space; check=1
    // ticks the first check box.
    ScriptedView view("dialog:login => IDOK edit=alice edit=\"s3cret pass\" check=1\n", path);
    DialogRequest login;
    login.dialog = "login";
    login.caption = "Kestrel";
    // The third Edit argument marks a password, whose answer is masked in the transcript, as the
    // expected first line shows.
    login.Text("User \"name\":")
        .Edit(1001)
        .Text("Password:")
        .Edit(1002, "", true)
        .Check(1003, "Remember")
        .Button(IDOK, "OK")
        .Button(IDCANCEL, "Cancel");
    const DialogResult result = view.ShowDialog(0, login);
    EXPECT_EQ(result.EditText(login, 0), "alice");
    EXPECT_EQ(result.EditText(login, 1), "s3cret pass");
    EXPECT_TRUE(result.Checked(login, 0));
    view.ShowDialog(0, MessageBoxRequest("Line one\nline\ttwo", "Information", MB_OK));
    EXPECT_TRUE(view.transcript().empty());  // the file holds them; memory stays flat
  }
  std::ifstream in(path);
  std::string first, second, third;
  ASSERT_TRUE(std::getline(in, first));
  ASSERT_TRUE(std::getline(in, second));
  EXPECT_FALSE(std::getline(in, third));
  // Text items are joined with \n. answer is the button id (IDOK is 1), rule is the one-based
  // script line that answered, and edits and checks follow request order.
  EXPECT_EQ(first,
            "{\"event\":\"dialog\",\"dialog\":\"login\",\"caption\":\"Kestrel\","
            "\"text\":\"User \\\"name\\\":\\nPassword:\",\"buttons\":[\"OK\",\"Cancel\"],"
            "\"answer\":1,\"rule\":1,\"edits\":[\"alice\",\"********\"],\"checks\":[1]}");
  // A dialog no rule answered has no rule field and ends with unanswered.
  EXPECT_EQ(second,
            "{\"event\":\"dialog\",\"dialog\":\"MessageBox\",\"caption\":\"Information\","
            "\"text\":\"Line one\\nline\\ttwo\",\"buttons\":[\"OK\"],\"answer\":1,"
            "\"unanswered\":true}");
  std::filesystem::remove_all(dir);
}

TEST(ScriptedViewTest, TranscriptThatCannotBeOpenedIsReported) {
  // The folder is never created, so the file cannot be opened for appending.
  const std::string path = ::testing::TempDir() + "/no-such-folder/t.jsonl";
  ::testing::internal::CaptureStderr();
  ScriptedView view("* => IDOK\n", path);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("cannot append to " + path), std::string::npos) << said;
  // The answers still work, and the lines are kept in memory.
  EXPECT_EQ(view.ShowDialog(0, MessageBoxRequest("t", "c", MB_OKCANCEL)).button, IDOK);
  EXPECT_EQ(view.transcript().size(), 1u);
}

TEST(ScriptedViewTest, WritersSharingATranscriptNeverSplitEachOthersLines) {
  // Each view stands for one process with its own handle on the file; lines
  // longer than a stdio buffer are where a split write would show.
  const std::string dir = ::testing::TempDir() + "/scripted-view-shared";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/t.jsonl";
  std::filesystem::remove(path);
  // Two writers of 100 lines each must leave exactly 200 whole lines.
  constexpr int kLines = 100;
  auto writer = [&](char fill) {
    ScriptedView view("", path);
    const DialogRequest request =
        MessageBoxRequest(std::string(20'000, fill), std::string(1, fill), MB_OK);
    for (int i = 0; i < kLines; ++i) view.ShowDialog(0, request);
  };
  std::thread a(writer, 'a');
  std::thread b(writer, 'b');
  a.join();
  b.join();
  std::ifstream in(path);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    // The caption tells which writer a line came from; the line must then be that writer's line in
    // full.
    const char fill = line.find("\"caption\":\"a\"") != std::string::npos ? 'a' : 'b';
    const std::string expected = "{\"event\":\"dialog\",\"dialog\":\"MessageBox\",\"caption\":\"" +
                                 std::string(1, fill) + "\",\"text\":\"" +
                                 std::string(20'000, fill) +
                                 "\",\"buttons\":[\"OK\"],\"answer\":1,\"unanswered\":true}";
    ASSERT_EQ(line, expected) << "line " << count;
  }
  EXPECT_EQ(count, 2 * kLines);
  std::filesystem::remove_all(dir);
}

TEST(ScriptedViewTest, ScriptMistakesAreReportedByLine) {
  ScriptedView view(
      "\xEF\xBB\xBF"  // a byte-order mark, as some editors write one
      "dialog:1 => IDYES\n"
      "dialog:2 IDOK\n"
      "=> IDOK\n"
      "color:red => IDOK\n"
      "dialog:3 => maybe\n"
      "caption:\"open => IDOK\n"
      "dialog:4 => button=\n"
      "dialog:5 => IDYES IDNO\n",
      "");
  std::vector<std::string> lines;
  // Keeps only the "line N" prefix of each message.
  for (const std::string& e : view.errors()) lines.push_back(e.substr(0, e.find(':')));
  EXPECT_EQ(lines, (std::vector<std::string>{"line 2", "line 3", "line 4", "line 5", "line 6",
                                             "line 7", "line 8"}));
  // Faulty lines are dropped rather than failing the view: this box matches no rule and gets its
  // cancel answer, while the good first rule still answers dialog 1.
  EXPECT_EQ(view.ShowDialog(0, MessageBoxRequest("t", "c", MB_YESNO)).button, IDNO);
  DialogRequest first = MessageBoxRequest("t", "c", MB_YESNO);
  first.dialog = "1";
  EXPECT_EQ(view.ShowDialog(0, first).button, IDYES);

  std::string error;
  const std::string script = ::testing::TempDir() + "/bad-script.txt";
  { std::ofstream(script) << "dialog:2 IDOK\n"; }
  // FromFile refuses a script with any faulty line, returning nullptr and putting the reason in
  // error; a missing file also gives nullptr.
  EXPECT_EQ(ScriptedView::FromFile(script, "", &error), nullptr);
  EXPECT_NE(error.find("line 1:"), std::string::npos) << error;
  EXPECT_EQ(ScriptedView::FromFile(script + ".missing", "", &error), nullptr);
  std::filesystem::remove(script);
}

// A window rule answers a window opened with OpenWindow by sending its button as a command through
// the event loop, not by returning a result. The dialog rule for 1175 gives no dialog event here.
TEST(ScriptedViewTest, WindowRulesClickNonModalWindowsThroughTheEventLoop) {
  platform::FakeClock clock;
  ui::VirtualTimeEventLoop loop(&clock);
  // The loop lives on this test's stack, so it is uninstalled again at the end.
  ui::SetEventLoop(&loop);
  std::vector<std::string> commands;
  const ui::WindowHandle progress = loop.CreateWindow(
      [&](ui::WindowHandle w, uint32_t msg, ui::WParam wp, ui::LParam) -> ui::LResult {
        if (msg == ui::kWmCommand) {
          commands.push_back(std::to_string(wp));
          // Ending the modal loop with the command's id makes RunModal return the button the rule
          // pressed.
          loop.EndModal(w, static_cast<intptr_t>(wp));
        }
        return 0;
      });
  ScriptedView view("window:1175 => IDCANCEL\ndialog:1175 => IDOK\n", "");
  DialogRequest request;
  request.dialog = "1175";
  request.caption = "Kestrel";
  request.Text("Scanning").Button(IDCANCEL, "&Stop Scan");
  view.OpenWindow(progress, request);
  // SetItemText on an open window is recorded as a text event carrying the item id.
  view.SetItemText(progress, 1001, "C:\\Windows\\a.dll");
  EXPECT_EQ(loop.RunModal(progress), IDCANCEL);
  view.CloseWindow(progress);
  EXPECT_EQ(commands, std::vector<std::string>{"2"});
  const auto lines = view.transcript();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("\"event\":\"open\""), std::string::npos);
  EXPECT_NE(lines[0].find("\"answer\":2"), std::string::npos);
  EXPECT_EQ(
      lines[1],
      "{\"event\":\"text\",\"dialog\":\"1175\",\"item\":1001,\"text\":\"C:\\\\Windows\\\\a.dll\"}");
  EXPECT_EQ(lines[2], "{\"event\":\"close\",\"dialog\":\"1175\"}");
  ui::SetEventLoop(nullptr);
}

// Two radio groups and drop-down lists, as a schedule dialog has them.
TEST(ScriptedViewTest, RadioGroupsAndDropDownListsAreAnsweredOneByOne) {
  DialogRequest request;
  request.dialog = "1174";
  request.background = "bkimage\\tlb_03.bmp";
  // The fourth Radio argument is the group; Choice takes its items and the initially chosen index.
  request.Radio(1014, "No Schedule", false, 0)
      .Radio(1015, "Daily", true, 0)
      .Choice(1018, {" 0:00", " 1:00", " 2:00"}, 1)
      .Radio(1010, "No Schedule", true, 1)
      .Radio(1011, "Daily", false, 1)
      .Choice(1012, {" 0:00", " 1:00", " 2:00"}, 0)
      .List(1, {"a\tb", "c\td"})
      .Button(IDOK, "&OK");
  // choice=-5 is refused when the script is read, while choice=9 is only found out of range when
  // the dialog is shown.
  ScriptedView view(
      "dialog:1174 => IDOK radio=0 radio=3 choice=-5 choice=2\n"
      "dialog:1174 => IDOK choice=9\n",
      "");
  ASSERT_TRUE(view.errors().size() == 1u) << "choice=-5 is no item";
  // The faulty first rule is dropped; the second one answers.
  DialogResult result = view.ShowDialog(0, request);
  // ChosenRadio answers within the group: Daily is index 1 of group 0.
  EXPECT_EQ(result.ChosenRadio(request, 0), 1);  // as at first
  EXPECT_EQ(result.ChosenRadio(request, 1), 0);
  EXPECT_EQ(result.ChosenItem(request, 0), 1);  // 9 is no item: as at first
  EXPECT_EQ(result.ChosenItem(request, 1), 0);

  // Values are applied in order: radio=3 counts radios across all groups, and the single choice=
  // sets only the first list.
  ScriptedView second("dialog:1174 => IDOK radio=0 radio=3 choice=2\n", "");
  result = second.ShowDialog(0, request);
  EXPECT_EQ(result.ChosenRadio(request, 0), 0);
  EXPECT_EQ(result.ChosenRadio(request, 1), 1);  // the 4th radio is the 2nd of group 1
  EXPECT_EQ(result.ChosenItem(request, 0), 2);
  EXPECT_EQ(result.ChosenItem(request, 1), 0);
  const std::string line = second.transcript().at(0);
  EXPECT_NE(line.find("\"background\":\"bkimage\\\\tlb_03.bmp\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"radios\":[0,3]"), std::string::npos) << line;
  EXPECT_NE(line.find("\"choices\":[2]"), std::string::npos) << line;
  EXPECT_NE(line.find("\"rows\":[\"a\\tb\",\"c\\td\"]"), std::string::npos) << line;
}

}  // namespace
}  // namespace kst::ui
