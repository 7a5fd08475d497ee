// Qt front-end tests: one application object on the offscreen platform (or
// the X server the test names), helpers that act on a dialog once it shows,
// and screenshots saved for people to look at.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>

#include "ui/qt/qt_application.h"

namespace kst::testing {

// The application object for the whole test program.
inline QApplication& TestApplication() {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication* app = ui::qt::EnsureApplication();
  if (app == nullptr) std::abort();
  return *app;
}

// The top-level window of type T that is visible now, or null.
template <class T>
T* VisibleWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = dynamic_cast<T*>(widget); window && window->isVisible()) return window;
  }
  return nullptr;
}

// Runs `act` on the first visible window of type T as soon as one shows
// (from inside the nested loop that shows it). Gives up after 10 s.
template <class T>
void WhenShown(std::function<void(T*)> act) {
  auto* poll = new QTimer();
  auto* clock = new QElapsedTimer();
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [poll, clock, act] {
    T* window = VisibleWindow<T>();
    if (window == nullptr && clock->elapsed() < 10'000) return;
    poll->stop();
    poll->deleteLater();
    delete clock;
    if (window) act(window);
  });
  poll->start(10);
}

// The push button whose text (without "&") is `label`, or null.
inline QPushButton* ButtonLabelled(QWidget* window, const QString& label) {
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    if (button->text().remove('&') == QString(label).remove('&')) return button;
  }
  return nullptr;
}

// Pumps Qt events until `done` or 10 s.
inline bool PumpUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 10'000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Saves a picture of `widget` as build/screenshots/<name>.png, for people to
// look at; returns the picture.
inline QImage Screenshot(QWidget* widget, const std::string& name) {
  QApplication::processEvents();
  const QImage image = widget->grab().toImage();
  image.save(QStringLiteral(KESTREL_SCREENSHOTS "/") + QString::fromStdString(name) + ".png");
  return image;
}

}  // namespace kst::testing
