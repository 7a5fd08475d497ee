/*
 * Checks how MessageBoxRequest turns MB_ flags into a dialog request, and how MessageBox reaches
 * the view installed with SetView. The first test reads the button set, the default button and the
 * cancel answer off each flag combination. The second lets a one-rule ScriptedView answer the
 * first box and the fallback answer the rest.
 */
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include "ui/scripted_view.h"

namespace kst::ui {
namespace {

// Without a Cancel button, the cancel answer is No for a Yes/No box and OK for an OK box.
// MB_DEFBUTTON3 on a two-button box falls back to the first button, IDYES.
TEST(MessageBoxRequestTest, ButtonsDefaultAndCancelAnswerFollowTheFlags) {
  const struct {
    uint32_t flags;
    std::vector<std::string> buttons;
    int default_button;
    int cancel_button;
  } cases[] = {
      {MB_OK, {"OK"}, IDOK, IDOK},
      {MB_OKCANCEL | MB_ICONQUESTION, {"OK", "Cancel"}, IDOK, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON2, {"&Yes", "&No"}, IDNO, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONEXCLAMATION | MB_TOPMOST,
       {"&Yes", "&No", "Cancel"},
       IDNO,
       IDCANCEL},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, {"&Yes", "&No", "Cancel"}, IDCANCEL, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON3, {"&Yes", "&No"}, IDYES, IDNO},  // no third button
  };
  for (const auto& c : cases) {
    const DialogRequest request = MessageBoxRequest("text", "Question", c.flags);
    EXPECT_EQ(request.dialog, kMessageBoxDialog);
    EXPECT_EQ(request.ButtonLabels(), c.buttons) << c.flags;
    EXPECT_EQ(request.default_button, c.default_button) << c.flags;
    EXPECT_EQ(request.cancel_button, c.cancel_button) << c.flags;
    EXPECT_EQ(request.flags, c.flags);
    EXPECT_EQ(request.JoinedText(), "text");
  }
}

TEST(MessageBoxTest, GoesThroughTheViewInForce) {
  ScriptedView view("caption:\"Question\" => IDYES\n", "");
  SetView(&view);
  EXPECT_EQ(MessageBox(0, "Do you want to uninstall Kestrel now?", "Question",
                       MB_YESNOCANCEL | MB_TOPMOST),
            IDYES);
  // No rule left: a Yes/No box answers No, an OK box OK.
  EXPECT_EQ(MessageBox(0, "again?", "Question", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBox(0, "done", "Information", MB_OK | MB_ICONINFORMATION), IDOK);
  // The view lives on this test's stack, so the pointer is cleared before the view goes away.
  SetView(nullptr);
}

}  // namespace
}  // namespace kst::ui
