/*
 * Shows real Qt dialogs and windows through QtView and acts on them from WhenShown, whose polling
 * timer fires inside the nested loop that shows each dialog. Each dialog test first queues its
 * action with WhenShown and then calls ShowDialog, which returns only once that action has pressed
 * a button or closed the box. The DialogResult is then read back against the request that built
 * the dialog. QtWindowTest adds an event loop and a window whose controller records command and
 * dropped-file messages, so that windows opened with OpenWindow can be driven and their posts
 * checked.
 */
#include "ui/qt/qt_view.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QTreeWidget>
#include <QUrl>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "tests/support/temp_prefix.h"
#include "tests/ui_qt/qt_fixture.h"
#include "ui/message_box.h"
#include "ui/plain_event_loop.h"
#include "ui/qt/dialog_window.h"
#include "ui/qt/qt_event_loop.h"

namespace kst::ui::qt {
namespace {

using testing::ButtonLabelled;
using testing::Screenshot;
using testing::WhenShown;

// Every widget the tests show needs the one application object, which the constructor body makes
// sure exists.
class QtViewTest : public ::testing::Test {
 protected:
  QtViewTest() { testing::TestApplication(); }
  QtView view_;
};

// --- Message boxes ------------------------------------------------------------------

struct BoxCase {
  uint32_t flags;
  const char* press;  // a button label, or "" to close the box
  // The Windows button id the box must return for this case.
  int answer;
};

// A plain close answers the box's cancel-like button: IDOK for MB_OK, IDCANCEL for MB_OKCANCEL,
// IDNO for MB_YESNO and IDCANCEL for MB_YESNOCANCEL.
TEST_F(QtViewTest, MessageBoxesAnswerWithTheWindowsResults) {
  const BoxCase cases[] = {
      {MB_OK, "OK", IDOK},
      {MB_OK, "", IDOK},
      {MB_OKCANCEL, "Cancel", IDCANCEL},
      {MB_OKCANCEL, "", IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, "&Yes", IDYES},
      {MB_YESNO | MB_ICONQUESTION, "", IDNO},
      {MB_YESNOCANCEL | MB_ICONWARNING, "&No", IDNO},
      {MB_YESNOCANCEL | MB_ICONWARNING, "", IDCANCEL},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(std::string(c.press) + " flags " + std::to_string(c.flags));
    // The action must be queued before ShowDialog, since ShowDialog blocks. Capturing `c` by
    // reference holds because the action runs before ShowDialog returns.
    WhenShown<DialogWindow>([&](DialogWindow* box) {
      if (*c.press == '\0') {
        box->close();
        return;
      }
      QPushButton* button = ButtonLabelled(box, c.press);
      ASSERT_NE(button, nullptr);
      button->click();
    });
    const DialogResult result =
        view_.ShowDialog(0, MessageBoxRequest("Do you want to go on?", "Question", c.flags));
    EXPECT_EQ(result.button, c.answer);
  }
}

// MB_DEFBUTTON2 makes the second button, "&No", the default, so that button is what Enter would
// press.
TEST_F(QtViewTest, EnterPressesTheDefaultButtonOfTheFlags) {
  WhenShown<DialogWindow>([](DialogWindow* box) {
    QPushButton* no = ButtonLabelled(box, "&No");
    ASSERT_NE(no, nullptr);
    EXPECT_TRUE(no->isDefault());
    Screenshot(box, "message-box-question");
    no->click();
  });
  const DialogResult result = view_.ShowDialog(
      0, MessageBoxRequest("Are you sure you want to disable Active Protect?", "Warning!",
                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
  EXPECT_EQ(result.button, IDNO);
}

// --- Dialogs ------------------------------------------------------------------------

DialogRequest LoginLikeRequest() {
  DialogRequest request;
  request.dialog = "1152";
  request.caption = "Secure Folder - Login";
  // The result reads controls by their place among controls of the same kind: "alice" is edit 0,
  // the password is edit 1, the two radios are 0 and 1, and the two checks are 0 and 1. The first
  // list entry is the header, split into columns at tabs.
  request.Text("Type your user name and password.")
      .Text("User name:")
      .Edit(1001, "alice")
      .Text("Password:")
      .Edit(1002, "", true)
      .Radio(1010, "Open the Secure Folder", true)
      .Radio(1011, "Only log in")
      .Check(1020, "Remember my user name", true)
      .Check(1021, "Log out after idle minutes")
      .List(1030, {"Name\tSize", "a.txt\t1 KB", "b.txt\t2 KB"})
      .Button(IDOK, "&OK")
      .Button(IDCANCEL, "&Cancel");
  return request;
}

// The action checks the initial states and then changes each kind of control, so that the result
// shows every change made.
TEST_F(QtViewTest, DialogShowsEveryControlInOrderAndAnswersWithTheirStates) {
  WhenShown<DialogWindow>([](DialogWindow* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Secure Folder - Login");
    const auto fields = dialog->findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[0]->text(), "alice");
    EXPECT_EQ(fields[1]->echoMode(), QLineEdit::Password);
    fields[1]->setText("secret");
    const auto radios = dialog->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 2);
    EXPECT_TRUE(radios[0]->isChecked());
    radios[1]->click();
    const auto checks = dialog->findChildren<QCheckBox*>();
    ASSERT_EQ(checks.size(), 2);
    checks[0]->click();
    auto* list = dialog->findChild<QTreeWidget*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->headerItem()->text(0), "Name");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // The header is not a top-level item, so item 1 is "b.txt", and its second tab-separated
    // column is "2 KB".
    EXPECT_EQ(list->topLevelItem(1)->text(1), "2 KB");
    list->topLevelItem(1)->setSelected(true);
    Screenshot(dialog, "dialog-controls");
    ButtonLabelled(dialog, "OK")->click();
  });
  const DialogRequest request = LoginLikeRequest();
  const DialogResult result = view_.ShowDialog(0, request);
  EXPECT_EQ(result.button, IDOK);
  // Radio 1 is chosen because the action clicked radios[1].
  EXPECT_EQ(result.ChosenRadio(request), 1);
  EXPECT_EQ(result.EditText(request, 0), "alice");
  EXPECT_EQ(result.EditText(request, 1), "secret");
  // Check 0 started checked and the action clicked it, so it answers false.
  EXPECT_FALSE(result.Checked(request, 0));
  EXPECT_FALSE(result.Checked(request, 1));
  // Rows count as the request numbers them, the header being row 0.
  EXPECT_EQ(result.selection, std::vector<int>{2});
  EXPECT_FALSE(result.unanswered);
}

// The fourth argument of Radio puts the radio in group 0 or 1. The last argument of Choice is the
// item selected at first.
TEST_F(QtViewTest, RadioGroupsAndDropDownListsAnswerEachForItself) {
  DialogRequest request;
  request.dialog = "1174";
  request.caption = "System Scan - Schedule";
  request.Text("Quick System Scan")
      .Radio(1014, "No Schedule", false, 0)
      .Radio(0, "Daily: Scan at", true, 0)
      .Choice(1018, {" 0:00", " 1:00", " 2:00"}, 1)
      .Text("Full System Scan")
      .Radio(1010, "No Schedule", true, 1)
      .Radio(0, "Daily: Scan at", false, 1)
      .Choice(1012, {" 0:00", " 1:00", " 2:00"}, 0)
      .Button(IDOK, "&OK");
  WhenShown<DialogWindow>([](DialogWindow* dialog) {
    const auto radios = dialog->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 4);
    // radios[3] is the second radio of group 1. The check on radios[1] proves that group 0 keeps
    // its own choice.
    radios[3]->click();
    EXPECT_TRUE(radios[1]->isChecked()) << "a click in one group leaves the other alone";
    const auto choices = dialog->findChildren<QComboBox*>();
    ASSERT_EQ(choices.size(), 2);
    EXPECT_EQ(choices[0]->currentIndex(), 1);
    choices[1]->setCurrentIndex(2);
    Screenshot(dialog, "dialog-groups");
    ButtonLabelled(dialog, "OK")->click();
  });
  const DialogResult result = view_.ShowDialog(0, request);
  // Group 0 keeps its initial choice, 1; group 1 answers 1 from the click.
  EXPECT_EQ(result.ChosenRadio(request, 0), 1);
  EXPECT_EQ(result.ChosenRadio(request, 1), 1);
  // Choice 0 keeps its initial item, 1; choice 1 answers 2, the index set by the action.
  EXPECT_EQ(result.ChosenItem(request, 0), 1);
  EXPECT_EQ(result.ChosenItem(request, 1), 2);
}

// As the action's first check shows, the checks that follow the list are carried by its three rows
// rather than shown as check boxes.
TEST_F(QtViewTest, RowsOfATableAnswerForTheirChecks) {
  DialogRequest request;
  request.dialog = "135";
  request.Text("Warning: The following threat is detected.")
      .List(1001, {"Object\tLocation", "a.dll\tC:\\", "b.dll\tC:\\", "c.dll\tC:\\"})
      .Check(0x4000, "a.dll", true)
      .Check(0x4001, "b.dll", true)
      .Check(0x4002, "c.dll", false)
      .Button(IDOK, "&Delete");
  WhenShown<DialogWindow>([](DialogWindow* dialog) {
    EXPECT_TRUE(dialog->findChildren<QCheckBox*>().isEmpty()) << "the rows carry the checks";
    auto* list = dialog->findChild<QTreeWidget*>();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(2)->checkState(0), Qt::Unchecked);
    list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    list->topLevelItem(2)->setCheckState(0, Qt::Checked);
    ButtonLabelled(dialog, "Delete")->click();
  });
  const DialogResult result = view_.ShowDialog(0, request);
  // The rows start as true, true, false. The action unchecks row 1 and checks row 2, which gives
  // true, false, true.
  EXPECT_EQ(result.checks, (std::vector<bool>{true, false, true}));
}

TEST_F(QtViewTest, ClosingADialogAnswersItsCancelButton) {
  DialogRequest request = LoginLikeRequest();
  // Closing answers cancel_button, here 77, rather than IDCANCEL.
  request.cancel_button = 77;
  WhenShown<DialogWindow>([](DialogWindow* dialog) { dialog->close(); });
  EXPECT_EQ(view_.ShowDialog(0, request).button, 77);
}

// ShowDialog is called on a worker thread while the main thread pumps events with PumpUntil, so
// the dialog is built, and WhenShown's timer fires, on the application's thread.
TEST_F(QtViewTest, DialogFromAnotherThreadIsShownOnTheWidgetsThread) {
  WhenShown<DialogWindow>([](DialogWindow* box) {
    EXPECT_EQ(box->thread(), QApplication::instance()->thread());
    ButtonLabelled(box, "&Yes")->click();
  });
  int answer = 0;
  std::thread worker(
      [&] { answer = view_.ShowDialog(0, MessageBoxRequest("Stop?", "Question", MB_YESNO)).button; });
  testing::PumpUntil([&] { return answer != 0; });
  worker.join();
  EXPECT_EQ(answer, IDYES);
}

// --- Windows of the event loop ------------------------------------------------------

class QtWindowTest : public QtViewTest {
 protected:
  // The loop is registered before CreateWindow. The controller keeps each command's wparam and
  // copies the path list that a drop's lparam points at.
  QtWindowTest() {
    SetEventLoop(&loop_);
    window_ = loop_.CreateWindow([this](WindowHandle, uint32_t message, WParam wparam, LParam lparam) {
      if (message == kWmCommand) commands_.push_back(static_cast<int>(wparam));
      if (message == kWmDropFiles)
        dropped_ = *reinterpret_cast<const std::vector<std::string>*>(lparam);
      return LResult{0};
    });
  }
  // Unregisters the loop so that no later test reaches this fixture's loop after it is destroyed.
  ~QtWindowTest() override { SetEventLoop(nullptr); }

  // The list holds only its header row, so it starts empty. The two numbered texts are the status
  // labels that a test later rewrites with SetItemText.
  DialogRequest DeleteLikeRequest() {
    DialogRequest request;
    request.dialog = "1157";
    request.caption = "Securely Delete";
    request.Text("The following objects will be irrecoverably deleted.")
        .List(1158, {"Name\tType\tIn Folder"})
        .Button(IDOK, "&Securely Delete")
        .Button(IDCANCEL, "&Cancel")
        .Text("Drag files and folders into this list.")
        .Text("0 object", 59392)
        .Text("0 KB", 59393);
    return request;
  }

  QtEventLoop loop_;
  WindowHandle window_ = 0;
  std::vector<int> commands_;
  std::vector<std::string> dropped_;
};

TEST_F(QtWindowTest, WindowFollowsItsControllerAndPostsItsButtons) {
  view_.OpenWindow(window_, DeleteLikeRequest());
  DialogWindow* window = view_.Window(window_);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  // Rows are separated by newlines and columns by tabs. The trailing newline adds no row, so two
  // rows result.
  view_.SetItemText(window_, 1158, "a.txt\tFile\tC:\\\nold\tFile Folder\tC:\\\n");
  view_.SetItemText(window_, 59392, "2 objects");
  auto* list = window->findChild<QTreeWidget*>();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(1)->text(1), "File Folder");
  EXPECT_EQ(list->headerItem()->text(2), "In Folder");
  bool status_seen = false;
  for (QLabel* label : window->findChildren<QLabel*>()) status_seen |= label->text() == "2 objects";
  EXPECT_TRUE(status_seen);
  Screenshot(window, "window-securely-delete");

  // The click posts IDOK. The close box posts IDCANCEL and leaves the window open, which is why
  // two commands are awaited in that order.
  ButtonLabelled(window, "&Securely Delete")->click();
  window->close();  // the close box asks the controller; the window stays
  loop_.PostMessage(window_, kWmUser, 0, 0);
  testing::PumpUntil([&] { return commands_.size() == 2; });
  EXPECT_EQ(commands_, (std::vector<int>{IDOK, IDCANCEL}));
  EXPECT_TRUE(window->isVisible());

  // Once closed, the handle no longer maps to a window, so Window returns null.
  view_.CloseWindow(window_);
  EXPECT_EQ(view_.Window(window_), nullptr);
}

// The Windows path is mapped to a host file under a temporary prefix, and the file is written so
// that it exists when dropped.
TEST_F(QtWindowTest, FilesDroppedOnAWindowReachItsControllerAsWindowsPaths) {
  testing::TempPrefix prefix;
  const std::string file = prefix.Host("C:\\drop me.txt");
  prefix.WriteHostFile(file, "x");
  view_.OpenWindow(window_, DeleteLikeRequest());
  DialogWindow* window = view_.Window(window_);
  ASSERT_TRUE(window->acceptDrops());
  QMimeData data;
  // The http URL is not a local file, so only the first URL reaches the controller, mapped back to
  // its Windows path.
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file)), QUrl("http://example.invalid/")});
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  // The drop is sent only after the window has accepted the drag-enter event.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  EXPECT_EQ(dropped_, std::vector<std::string>{"C:\\drop me.txt"});
  view_.CloseWindow(window_);
}

}  // namespace
}  // namespace kst::ui::qt
