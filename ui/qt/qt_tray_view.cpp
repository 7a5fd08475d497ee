/*
 * Shows the tray icon through QSystemTrayIcon and turns its activations into shell-style callback
 * messages, posted to the owner window through the current event loop. While the icon is added, a
 * timer polls every two seconds for a notification area that appears later, and tells the owner so
 * it can add the icon again. Menus and balloons are built on each call; ShowMenu blocks in a
 * ModalWait until the popup hides.
 */
#include "ui/qt/qt_tray_view.h"

#include <QCursor>
#include <QMenu>
#include <QTimer>

#include "ui/private_messages.h"
#include "ui/qt/look.h"
#include "ui/qt/modal_wait.h"

namespace kst::ui::qt {
namespace {

// How often the view looks for a notification area that is not there yet.
constexpr int kTrayWatchMs = 2000;

// Each icon resource and its Xp variant map to the same shield; any resource not listed gets the
// normal shield.
look::Shield ShieldOf(int resource) {
  switch (resource) {
    case kIconWorking:
    case kIconWorkingXp:
      return look::Shield::kWorking;
    case kIconPanelVisible:
    case kIconPanelVisibleXp:
      return look::Shield::kPanelVisible;
    case kIconDisabled:
    case kIconDisabledXp:
      return look::Shield::kDisabled;
    default:
      return look::Shield::kNormal;
  }
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QIcon QtTrayView::IconFor(int resource) {
  QIcon icon;
  // One picture per common tray size, so the desktop can take the closest one instead of scaling a
  // single image.
  for (int size : {16, 22, 24, 32, 48, 64})
    icon.addPixmap(look::ShieldPicture(ShieldOf(resource), size));
  return icon;
}

QtTrayView::QtTrayView() {
  watch_ = new QTimer(this);
  watch_->setInterval(kTrayWatchMs);
  connect(watch_, &QTimer::timeout, this, [this] { WatchForTray(); });
}

QtTrayView::~QtTrayView() = default;

void QtTrayView::Apply(const TrayIconData& data) {
  icon_->setIcon(IconFor(data.icon));
  icon_->setToolTip(Q(data.tooltip));
}

// The QSystemTrayIcon is made only once and reused after RemoveIcon, so the activation signal is
// connected only once.
bool QtTrayView::AddIcon(const TrayIconData& data) {
  if (!icon_) {
    icon_ = std::make_unique<QSystemTrayIcon>();
    connect(icon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { Activated(reason); });
  }
  Apply(data);
  icon_->show();
  // The desktop keeps the icon until a notification area takes it, so the
  // shell's refusal (and the program's retry after 3 s) does not apply here.
  tray_was_there_ = QSystemTrayIcon::isSystemTrayAvailable();
  watch_->start();
  return true;
}

void QtTrayView::ModifyIcon(const TrayIconData& data) {
  if (icon_) Apply(data);
}

void QtTrayView::RemoveIcon() {
  watch_->stop();
  if (icon_) icon_->hide();
}

// Posts only when the area goes from absent to present and an owner is set. For example, absent at
// AddIcon and present at the next poll gives one message; later polls that still find it post
// nothing.
void QtTrayView::WatchForTray() {
  const bool there = QSystemTrayIcon::isSystemTrayAvailable();
  if (there && !tray_was_there_ && owner_ != 0)
    CurrentEventLoop().PostMessage(owner_, kMsgTaskbarCreated, 0, 0);
  tray_was_there_ = there;
}

void QtTrayView::Activated(QSystemTrayIcon::ActivationReason reason) {
  if (owner_ == 0) return;
  LParam event = 0;
  // Only a right click (Context) and a double click are forwarded, as right-button-up and
  // left-double-click; a single left click, a middle click and unknown reasons post nothing.
  if (reason == QSystemTrayIcon::Context) event = kWmRButtonUp;
  if (reason == QSystemTrayIcon::DoubleClick) event = kWmLButtonDblClk;
  if (event != 0) CurrentEventLoop().PostMessage(owner_, kTrayCallbackMessage, 0, event);
}

uint32_t QtTrayView::ShowMenu(const TrayMenu& menu, int default_item) {
  QMenu popup;
  popup.setObjectName(Q(menu.name));
  uint32_t chosen = 0;
  int position = 0;
  for (const TrayMenuItem& item : menu.items) {
    // Separators count as positions, so default_item indexes every entry of menu.items; with items
    // A, separator, B, a default_item of 2 marks B.
    if (item.command == 0) {
      popup.addSeparator();
    } else {
      QAction* action = popup.addAction(Q(item.text));
      const uint32_t command = item.command;
      // chosen is captured by reference; this works because the popup and the connection end
      // before ShowMenu returns. Dismissing the menu leaves it at 0.
      connect(action, &QAction::triggered, &popup, [&chosen, command] { chosen = command; });
      if (position == default_item) popup.setDefaultAction(action);
    }
    ++position;
  }
  ModalWait wait;
  // aboutToHide fires both after a choice and on dismissal, so the wait always ends once the menu
  // closes.
  connect(&popup, &QMenu::aboutToHide, &popup, [&wait] { wait.Finish(); });
  // open_menu_ points at the popup only while the wait runs and is cleared before returning.
  open_menu_ = &popup;
  popup.popup(QCursor::pos());
  // A quit request while the menu is open chooses nothing.
  if (!wait.Run()) popup.hide();
  open_menu_ = nullptr;
  return chosen;
}

void QtTrayView::ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon) {
  // No balloon without a visible icon; the call then returns silently.
  if (!icon_ || !icon_->isVisible()) return;
  QSystemTrayIcon::MessageIcon kind = QSystemTrayIcon::NoIcon;
  if (icon == BalloonIcon::kInfo) kind = QSystemTrayIcon::Information;
  if (icon == BalloonIcon::kWarning) kind = QSystemTrayIcon::Warning;
  if (icon == BalloonIcon::kError) kind = QSystemTrayIcon::Critical;
  // The 10000 ms is a display-time hint that the desktop may shorten or ignore.
  icon_->showMessage(Q(title), Q(text), kind, 10'000);
}

}  // namespace kst::ui::qt
