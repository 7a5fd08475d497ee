// A hot key for the whole desktop (RegisterHotKey), where the desktop allows
// a global one: on X11 a key grab on the root window. Pressing it posts
// WM_HOTKEY with the hot key's id to the window that registered it.
#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>

#include "ui/event_loop.h"

namespace kst::ui::qt {

inline constexpr uint32_t kWmHotKey = 0x0312;

class HotKey final : public QAbstractNativeEventFilter {
 public:
  // Ctrl+Shift+F10, as the panel registers it.
  HotKey(WindowHandle target, uint32_t id);
  ~HotKey() override;
  HotKey(const HotKey&) = delete;
  HotKey& operator=(const HotKey&) = delete;

  // False where the desktop has no global keys, or another program holds it.
  bool registered() const { return keycode_ != 0; }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  WindowHandle target_;
  uint32_t id_;
  uint8_t keycode_ = 0;
  uint32_t root_ = 0;
};

}  // namespace kst::ui::qt
