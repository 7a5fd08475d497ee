// The tray icon on the display (QSystemTrayIcon): the picture of each icon
// resource, the tooltip, the menu of the state at the cursor, balloons.
// Mouse events reach the panel's window as the icon's callback message, as
// the shell sends them; when a notification area appears after the icon
// was added, the window gets "TaskbarCreated" and the icon is added again.
#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

#include "ui/event_loop.h"
#include "ui/tray_view.h"

class QTimer;

namespace kst::ui::qt {

class QtTrayView final : public QObject, public TrayView {
  Q_OBJECT

 public:
  QtTrayView();
  ~QtTrayView() override;

  // The window that receives the callback message and "TaskbarCreated".
  void SetOwner(WindowHandle owner) { owner_ = owner; }

  bool AddIcon(const TrayIconData& data) override;
  void ModifyIcon(const TrayIconData& data) override;
  void RemoveIcon() override;
  uint32_t ShowMenu(const TrayMenu& menu, int default_item) override;
  void ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon) override;

  QSystemTrayIcon* icon() const { return icon_.get(); }
  // The menu open at the moment (for tests), or null.
  class QMenu* open_menu() const { return open_menu_; }

  // The picture of an icon resource.
  static QIcon IconFor(int resource);

 private:
  void Apply(const TrayIconData& data);
  void Activated(QSystemTrayIcon::ActivationReason reason);
  void WatchForTray();

  std::unique_ptr<QSystemTrayIcon> icon_;
  WindowHandle owner_ = 0;
  QTimer* watch_ = nullptr;
  bool tray_was_there_ = false;
  class QMenu* open_menu_ = nullptr;
};

}  // namespace kst::ui::qt
