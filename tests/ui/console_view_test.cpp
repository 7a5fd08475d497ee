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

}  // namespace
}  // namespace kst::ui
