/*
 * Checks the Qt tray view against the tray model. It covers menus built from app::TrayMenuFor, the
 * command ShowMenu returns, closing or quitting returning 0, icon clicks forwarded to an owner
 * window, and one distinct icon per situation. The fixture installs a QtEventLoop and creates an
 * owner window whose procedure records the lparam of every kTrayCallbackMessage. ShowMenu is
 * called only after a zero-delay QTimer has been queued, because the open menu is inspected and
 * closed from that timer while ShowMenu is still running.
 */
#include "ui/qt/qt_tray_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTimer>

#include "app/tray.h"
#include "tests/ui_qt/qt_fixture.h"
#include "ui/private_messages.h"
#include "ui/qt/qt_event_loop.h"

namespace kst::ui::qt {
namespace {

class QtTrayTest : public ::testing::Test {
 protected:
  // The owner window keeps only tray callbacks, storing the mouse message carried in lparam.
  // SetOwner makes it the window the tray reports to.
  QtTrayTest() {
    testing::TestApplication();
    SetEventLoop(&loop_);
    owner_ = loop_.CreateWindow([this](WindowHandle, uint32_t message, WParam, LParam lparam) {
      if (message == kTrayCallbackMessage) events_.push_back(static_cast<uint32_t>(lparam));
      return LResult{0};
    });
    tray_.SetOwner(owner_);
  }
  // Clears the installed loop so nothing refers to loop_ once the fixture is gone.
  ~QtTrayTest() override { SetEventLoop(nullptr); }

  QtEventLoop loop_;
  QtTrayView tray_;
  WindowHandle owner_ = 0;
  std::vector<uint32_t> events_;
};

TEST_F(QtTrayTest, MenuOfEachStateIsTheModelsAndAnswersWithItsCommand) {
  using app::TrayMenuFor;
  const TrayMenuState states[] = {TrayMenuState::kLoggedOut, TrayMenuState::kPanelVisible,
                                  TrayMenuState::kPanelHidden, TrayMenuState::kDisabled};
  for (TrayMenuState state : states) {
    const TrayMenu model = TrayMenuFor(state);
    SCOPED_TRACE(model.name);
    // The last item is passed as the default, so the menu's defaultAction must be its last action.
    const int default_item = static_cast<int>(model.items.size()) - 1;
    uint32_t last_command = 0;
    // Runs once ShowMenu has opened the menu. It checks that the QMenu mirrors the model: a
    // command of 0 becomes a separator, and any other command an action with the item's text.
    QTimer::singleShot(0, [&] {
      QMenu* menu = tray_.open_menu();
      ASSERT_NE(menu, nullptr);
      const QList<QAction*> actions = menu->actions();
      ASSERT_EQ(actions.size(), static_cast<qsizetype>(model.items.size()));
      for (size_t i = 0; i < model.items.size(); ++i) {
        EXPECT_EQ(actions[i]->isSeparator(), model.items[i].command == 0);
        if (model.items[i].command != 0) {
          EXPECT_EQ(actions[i]->text().toStdString(), model.items[i].text);
        }
      }
      EXPECT_EQ(menu->defaultAction(), actions.back());
      // Recorded before triggering the last action, so ShowMenu's return value can be compared
      // with that item's command.
      last_command = model.items.back().command;
      testing::Screenshot(menu, "tray-menu-" + model.name);
      actions.back()->trigger();
      menu->close();
    });
    EXPECT_EQ(tray_.ShowMenu(model, default_item), last_command);
  }
}

// Closing the menu without triggering an action must make ShowMenu return 0.
TEST_F(QtTrayTest, ClosingTheMenuChoosesNothing) {
  QTimer::singleShot(0, [&] { tray_.open_menu()->close(); });
  EXPECT_EQ(tray_.ShowMenu(app::TrayMenuFor(TrayMenuState::kPanelHidden), -1), 0u);
}

// The quit is posted from inside the menu's run. It must close the menu itself, with ShowMenu
// returning 0.
TEST_F(QtTrayTest, AQuitRequestClosesTheMenuAndChoosesNothing) {
  QTimer::singleShot(0, [&] { loop_.PostQuitMessage(0); });
  // Should the request not close the menu, the test fails rather than hangs.
  bool closed_by_test = false;
  // Backstop: after 10 seconds it closes a menu that is still open and records this, so the test
  // fails instead of blocking.
  QTimer safety;
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [&] {
    if (QMenu* menu = tray_.open_menu()) {
      closed_by_test = true;
      menu->close();
    }
  });
  safety.start(10'000);
  EXPECT_EQ(tray_.ShowMenu(app::TrayMenuFor(TrayMenuState::kPanelHidden), -1), 0u);
  EXPECT_FALSE(closed_by_test);
}

TEST_F(QtTrayTest, MouseOnTheIconReachesTheOwnerAsTheShellsCallback) {
  TrayIconData data;
  data.tooltip = "Kestrel: Active Protect Enabled";
  ASSERT_TRUE(tray_.AddIcon(data));
  EXPECT_EQ(tray_.icon()->toolTip(), "Kestrel: Active Protect Enabled");
  // Three activations must yield two callbacks: Context arrives as kWmRButtonUp and DoubleClick as
  // kWmLButtonDblClk, while Trigger sends nothing.
  emit tray_.icon()->activated(QSystemTrayIcon::Context);
  emit tray_.icon()->activated(QSystemTrayIcon::DoubleClick);
  emit tray_.icon()->activated(QSystemTrayIcon::Trigger);  // a single click does nothing
  // Each round posts a kWmUser message, which the owner ignores, and processes events until both
  // callbacks have reached the owner.
  testing::PumpUntil([&] {
    loop_.PostMessage(owner_, kWmUser, 0, 0);
    QApplication::processEvents();
    return events_.size() >= 2;
  });
  EXPECT_EQ(events_, (std::vector<uint32_t>{kWmRButtonUp, kWmLButtonDblClk}));
  tray_.RemoveIcon();
  // After RemoveIcon the icon object is still there to query but is no longer visible.
  EXPECT_FALSE(tray_.icon()->isVisible());
}

TEST_F(QtTrayTest, EachSituationHasItsOwnPicture) {
  // Renders each resource at 32 pixels and compares every pair. With four resources that is six
  // comparisons, and no two may be equal.
  const int resources[] = {kIconWorking, kIconPanelVisible, kIconNormal, kIconDisabled};
  std::vector<QImage> pictures;
  for (int resource : resources) pictures.push_back(QtTrayView::IconFor(resource).pixmap(32).toImage());
  for (size_t i = 0; i < pictures.size(); ++i)
    for (size_t j = i + 1; j < pictures.size(); ++j) EXPECT_NE(pictures[i], pictures[j]) << i << " " << j;
  // Windows XP's resources show the same situations.
  EXPECT_EQ(QtTrayView::IconFor(kIconDisabledXp).pixmap(32).toImage(), pictures[3]);
}

}  // namespace
}  // namespace kst::ui::qt
