/*
 * Tests ConsoleView, which answers DialogRequests on a text terminal: it prints the caption, text
 * and numbered choices to one stream and reads answers line by line from another. Console backs
 * both streams with temporary files, writing and rewinding the scripted input first and reading
 * back everything printed. Window tests call OpenWindow, SetItemText and CloseWindow directly to
 * check how status lines and progress bars are printed. OpenTerminal instead feeds input through a
 * pipe while a PlainEventLoop is installed. This checks that the loop keeps running while a
 * question waits and that a quit request cancels the question.
 */
#include "ui/console_view.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ui/message_box.h"
#include "ui/plain_event_loop.h"

namespace kst::ui {
namespace {

// A console fed with `input`, its prompts captured.
class Console {
 public:
  // The whole input is written before any view reads, then rewound so the view reads it from the
  // start.
  explicit Console(const std::string& input) : in_(std::tmpfile()), out_(std::tmpfile()) {
    std::fputs(input.c_str(), in_);
    std::rewind(in_);
  }
  ~Console() {
    std::fclose(in_);
    std::fclose(out_);
  }
  DialogResult Show(const DialogRequest& request) {
    // A fresh view for each Show, separate from view_, which the window tests use over the same
    // streams.
    ConsoleView view(in_, out_);
    return view.ShowDialog(0, request);
  }
  ConsoleView& view() { return view_; }
  std::string Output() {
    std::rewind(out_);
    std::string text;
    // Reads from the start of the file, so the result holds every prompt written so far, not just
    // the latest one.
    for (int c; (c = std::fgetc(out_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  std::FILE* in_;
  std::FILE* out_;
  // Declared after in_ and out_ because members are built in declaration order, so both streams
  // are open before this view gets them.
  ConsoleView view_{in_, out_};
};

TEST(ConsoleViewTest, ButtonsAreChosenByNumberOrNameAndEnterTakesTheDefault) {
  const DialogRequest box =
      MessageBoxRequest("Remove it?", "Question", MB_YESNOCANCEL | MB_DEFBUTTON2);
  // MB_DEFBUTTON2 makes No the default, so an empty line picks it. An unknown word, or a number
  // outside 1 to 3, is asked again; this includes 6, which is IDYES's own value.
  const struct {
    const char* input;
    int expected;
  } cases[] = {
      {"1\n", IDYES}, {"yes\n", IDYES},    {"Cancel\n", IDCANCEL},
      {"\n", IDNO},   {"what\n2\n", IDNO}, {"6\n3\n", IDCANCEL},  // 6 is IDYES, not a place
  };
  for (const auto& c : cases) {
    Console console(c.input);
    EXPECT_EQ(console.Show(box).button, c.expected) << c.input;
    // Numbered in the order shown, the default marked, no access-key marks.
    EXPECT_NE(console.Output().find("== Question ==\nRemove it?\n  1: Yes\n  2: No (Enter)\n"
                                    "  3: Cancel\n"),
              std::string::npos)
        << console.Output();
  }
}

TEST(ConsoleViewTest, AWindowsBarIsDrawnAndItsTextsArePrinted) {
  Console console("");
  DialogRequest request;
  request.caption = "Working";
  // Item 8 is drawn as a 20-cell bar: 250 fills 5 cells and 1000 fills all 20, which fits a
  // per-mille value, and -1 prints no line.
  request.Text("Status", 7).Progress(8, -1);
  console.view().OpenWindow(1, request);
  console.view().SetItemText(1, 7, "Receiving Data ...");
  console.view().SetItemText(1, 8, ProgressText(-1));
  console.view().SetItemText(1, 8, ProgressText(250));
  console.view().SetItemText(1, 8, ProgressText(1000));
  // Another window's item 8 is no bar.
  console.view().SetItemText(2, 8, "750");
  EXPECT_EQ(console.Output(),
            "\n[Working] Status\n"
            "  Receiving Data ...\n"
            "  [#####               ]\n"
            "  [####################]\n"
            "  750\n");
}

// The caption line is held back until the first non-empty text, so window 1 prints nothing; it
// only had its bar reset before closing.
TEST(ConsoleViewTest, ABlankWindowShowsItsCaptionOnlyWithItsFirstLine) {
  Console console("");
  DialogRequest request;
  request.caption = "Kestrel";
  request.Text("", 7).Progress(8, 0);
  // Opened and closed with nothing to say: no trace on the terminal.
  console.view().OpenWindow(1, request);
  console.view().SetItemText(1, 8, ProgressText(-1));
  console.view().CloseWindow(1);
  console.view().OpenWindow(2, request);
  console.view().SetItemText(2, 7, "start Active Protect ...");
  console.view().SetItemText(2, 7, "Quick System Scan ...");
  EXPECT_EQ(console.Output(),
            "\n[Kestrel]\n"
            "  start Active Protect ...\n"
            "  Quick System Scan ...\n");
}

// At end of input the box takes its cancel answer, which for MB_YESNO is No. It is marked
// unanswered and the fallback is printed.
TEST(ConsoleViewTest, EndOfInputGivesTheCancelAnswer) {
  Console console("");
  const DialogResult result = console.Show(MessageBoxRequest("t", "c", MB_YESNO));
  EXPECT_EQ(result.button, IDNO);
  EXPECT_TRUE(result.unanswered);
  EXPECT_NE(console.Output().find("(no answer: No)\n"), std::string::npos) << console.Output();
}

TEST(ConsoleViewTest, RadiosChecksAndFieldsAreAskedInTurn) {
  DialogRequest request;
  request.caption = "Login";
  request.Radio(1, "&No", true)
      .Radio(2, "&Yes")
      .Check(3, "Remember")
      .Edit(4, "guest")
      .Edit(5, "", true)
      .Button(IDOK, "OK")
      .Button(IDCANCEL, "Cancel");
  // One line per control, in the order added: 2 picks the second radio, y checks Remember, an
  // empty line keeps "guest", "secret" fills the second field and "ok" presses OK.
  Console console("2\ny\n\nsecret\nok\n");
  const DialogResult result = console.Show(request);
  EXPECT_EQ(result.button, IDOK);
  // ChosenRadio, Checked and EditText count positions among controls of the same kind from 0, not
  // control ids.
  EXPECT_EQ(result.ChosenRadio(request), 1);
  EXPECT_TRUE(result.Checked(request, 0));
  EXPECT_EQ(result.EditText(request, 0), "guest");
  EXPECT_EQ(result.EditText(request, 1), "secret");
}

TEST(ConsoleViewTest, AnswersThatAreNotAChoiceAreAskedAgain) {
  DialogRequest request;
  request.caption = "Question";
  request.Radio(1, "&No, I don't.", true).Radio(2, "&Yes, I do.").Check(3, "Remember");
  request.Button(IDOK, "OK");
  const struct {
    const char* input;
    int radio;
    bool checked;
  } cases[] = {
      {"2\ny\nok\n", 1, true},
      {"yes\n2\n1\nok\n", 1, true},               // "yes" is not a radio number
      {"5\n-1\n0\n1\nmaybe\nn\nok\n", 0, false},  // the list starts at 1
      {"\n0\nok\n", 0, false},                    // Enter keeps the radio, "0" unchecks
  };
  for (const auto& c : cases) {
    Console console(c.input);
    const DialogResult result = console.Show(request);
    EXPECT_FALSE(result.unanswered) << c.input;
    EXPECT_EQ(result.ChosenRadio(request), c.radio) << c.input;
    EXPECT_EQ(result.Checked(request, 0), c.checked) << c.input;
  }
}

TEST(ConsoleViewTest, EachRadioGroupAndDropDownListIsAskedInTurn) {
  DialogRequest request;
  // The fourth Radio argument is a group number. Each group and each Choice list is asked
  // separately, in the order added, with Enter keeping the preset.
  request.Radio(1, "Off", true, 0)
      .Radio(2, "On", false, 0)
      .Radio(3, "Off", false, 1)
      .Radio(4, "On", true, 1)
      .Choice(5, {"Sunday", "Monday"}, 0)
      .Choice(6, {"Sunday", "Monday"}, 1)
      .Button(IDOK, "&OK");
  // Group 0: its second; group 1: kept; first list: "x" and "0" are refused,
  // then its second; second list: kept.
  Console console("2\n\nx\n0\n2\n\n\n");
  const DialogResult result = console.Show(request);
  EXPECT_EQ(result.button, IDOK);
  EXPECT_EQ(result.ChosenRadio(request, 0), 1);
  EXPECT_EQ(result.ChosenRadio(request, 1), 1);
  EXPECT_EQ(result.ChosenItem(request, 0), 1);
  EXPECT_EQ(result.ChosenItem(request, 1), 1);
  EXPECT_NE(console.Output().find("Type a number from the list."), std::string::npos);
}

// A terminal that stays open: the question waits on it while the loop runs.
class OpenTerminal {
 public:
  // A pipe keeps input open with nothing typed yet, so a read blocks instead of reaching end of
  // input. Installing loop_ lets the tests check that it runs while the question waits.
  OpenTerminal() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    in_ = fdopen(fds[0], "r");
    write_end_ = fds[1];
    out_ = std::tmpfile();
    ui::SetEventLoop(&loop_);
  }
  ~OpenTerminal() {
    // Restores the loop that was current before, since loop_ is destroyed along with this object.
    ui::SetEventLoop(nullptr);
    close(write_end_);
    // The reader of a question that the quit cancelled may still be in a
    // read of `in_`; it ends with the write end closed, so `in_` stays.
    std::fclose(out_);
  }
  void Type(const std::string& text) {
    EXPECT_EQ(write(write_end_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  std::FILE* in() { return in_; }
  std::FILE* out() { return out_; }
  PlainEventLoop& loop() { return loop_; }

 private:
  PlainEventLoop loop_;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  int write_end_ = -1;
};

TEST(ConsoleViewTest, TheLoopRunsWhileAQuestionWaitsForItsAnswer) {
  OpenTerminal terminal;
  int ticks = 0;
  const WindowHandle window =
      terminal.loop().CreateWindow([&](WindowHandle self, uint32_t message, WParam, LParam) {
        // The answer is typed only once timers have fired under the question.
        if (message == kWmTimer && ++ticks == 3) terminal.Type("1\n");
        return LResult{0};
      });
  // A 10 ms timer on a real-time loop. The answer comes only after three ticks, so ShowDialog must
  // have let the loop run while it waited.
  terminal.loop().SetTimer(window, 1, 10);
  ConsoleView view(terminal.in(), terminal.out());
  const DialogResult result = view.ShowDialog(0, MessageBoxRequest("Go on?", "Question", MB_YESNO));
  EXPECT_EQ(result.button, IDYES);
  EXPECT_FALSE(result.unanswered);
  // At least, not exactly: further ticks can fire before the typed line is read.
  EXPECT_GE(ticks, 3);
  terminal.loop().DestroyWindow(window);
}

TEST(ConsoleViewTest, AQuitRequestGivesAWaitingQuestionItsCancelAnswer) {
  OpenTerminal terminal;
  const WindowHandle window =
      terminal.loop().CreateWindow([&](WindowHandle, uint32_t message, WParam, LParam) {
        // Every tick asks the loop to quit, and nothing is ever typed, so only the quit can end
        // the question.
        if (message == kWmTimer) terminal.loop().PostQuitMessage(0);
        return LResult{0};
      });
  terminal.loop().SetTimer(window, 1, 10);
  ConsoleView view(terminal.in(), terminal.out());
  DialogRequest request = MessageBoxRequest("Delete it?", "Question", MB_YESNO);
  request.Radio(1, "No", true).Radio(2, "Yes");
  const DialogResult result = view.ShowDialog(0, request);
  // The quit gives the box's cancel answer, No for MB_YESNO, marked unanswered.
  EXPECT_EQ(result.button, IDNO);
  EXPECT_TRUE(result.unanswered);
  EXPECT_EQ(result.radio, -1) << "nothing of the dialog is taken as chosen";
}

}  // namespace
}  // namespace kst::ui
