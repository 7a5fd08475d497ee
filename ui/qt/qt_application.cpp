#include "ui/qt/qt_application.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <cstdlib>
#include <string>

#include "ui/qt/look.h"

namespace kst::ui::qt {
namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool X11Reachable() {
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen);
  const bool ok = connection != nullptr && xcb_connection_has_error(connection) == 0;
  if (connection != nullptr) xcb_disconnect(connection);
  return ok;
}

bool WaylandPluginInstalled() {
  const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
  return !platforms.entryList({"libqwayland*"}).isEmpty();
}

// Picks a platform the toolkit can start on, since a failed start ends the
// process; false when there is none.
bool ChoosePlatform() {
  if (Set("QT_QPA_PLATFORM")) return true;  // the user's (or a test's) choice
  const bool x11 = Set("DISPLAY") && X11Reachable();
  const bool wayland = Set("WAYLAND_DISPLAY") && WaylandPluginInstalled();
  if (wayland && x11) return true;  // the toolkit's own preference
  if (wayland) return setenv("QT_QPA_PLATFORM", "wayland", 1) == 0;
  if (x11) return setenv("QT_QPA_PLATFORM", "xcb", 1) == 0;
  return false;
}

}  // namespace

QApplication* EnsureApplication() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
  if (!ChoosePlatform()) return nullptr;
  // The application keeps pointers to these for its whole life.
  static int argc = 1;
  static char name[] = "Kestrel";
  static char* argv[] = {name, nullptr};
  auto* app = new QApplication(argc, argv);
  QApplication::setApplicationName("Kestrel");
  QApplication::setOrganizationName("Quillon");
  // The panel hides and shows; the program ends by its own rules.
  QApplication::setQuitOnLastWindowClosed(false);
  look::Apply(*app);
  return app;
}

}  // namespace kst::ui::qt
