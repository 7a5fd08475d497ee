#include "ui/console_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ui/message_box.h"

namespace kst::ui {
namespace {

// A console fed with `input`, its prompts captured.
class Console {
 public:
  explicit Console(const std::string& input) : in_(std::tmpfile()), out_(std::tmpfile()) {
    std::fputs(input.c_str(), in_);
    std::rewind(in_);
  }
  ~Console() {
    std::fclose(in_);
    std::fclose(out_);
  }
  DialogResult Show(const DialogRequest& request) {
    ConsoleView view(in_, out_);
    return view.ShowDialog(0, request);
  }
  std::string Output() {
    std::rewind(out_);
    std::string text;
    for (int c; (c = std::fgetc(out_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  std::FILE* in_;
  std::FILE* out_;
};

TEST(ConsoleViewTest, ButtonsAreChosenByNumberOrNameAndEnterTakesTheDefault) {
  const DialogRequest box =
      MessageBoxRequest("Remove it?", "Question", MB_YESNOCANCEL | MB_DEFBUTTON2);
  const struct {
    const char* input;
    int expected;
  } cases[] = {
      {"6\n", IDYES}, {"yes\n", IDYES}, {"Cancel\n", IDCANCEL}, {"\n", IDNO}, {"what\n7\n", IDNO}};
  for (const auto& c : cases) {
    Console console(c.input);
    EXPECT_EQ(console.Show(box).button, c.expected) << c.input;
    EXPECT_NE(console.Output().find("== Question ==\nRemove it?\n"), std::string::npos);
  }
}

TEST(ConsoleViewTest, EndOfInputGivesTheCancelAnswer) {
  Console console("");
  const DialogResult result = console.Show(MessageBoxRequest("t", "c", MB_YESNO));
  EXPECT_EQ(result.button, IDNO);
  EXPECT_TRUE(result.unanswered);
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
  Console console("1\ny\n\nsecret\nok\n");
  const DialogResult result = console.Show(request);
  EXPECT_EQ(result.button, IDOK);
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
      {"1\ny\nok\n", 1, true},
      {"yes\n1\n1\nok\n", 1, true},  // "yes" is not a radio number
      {"5\n-1\n0\nmaybe\nn\nok\n", 0, false},
      {"\n0\nok\n", 0, false},  // Enter keeps the radio, "0" unchecks
  };
  for (const auto& c : cases) {
    Console console(c.input);
    const DialogResult result = console.Show(request);
    EXPECT_FALSE(result.unanswered) << c.input;
    EXPECT_EQ(result.ChosenRadio(request), c.radio) << c.input;
    EXPECT_EQ(result.Checked(request, 0), c.checked) << c.input;
  }
}

}  // namespace
}  // namespace kst::ui
