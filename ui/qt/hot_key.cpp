/*
 * Grabs Ctrl+Shift+F10 on the X11 root window and turns each matching key press into a kWmHotKey
 * message posted to one target window. The constructor looks up the key's keycode and grabs it
 * under every lock-key combination in kIgnored. Only when all grabs succeed does it keep the
 * keycode and install itself as a native event filter. nativeEventFilter then matches presses
 * against that keycode, and the destructor releases the grabs.
 */
#include "ui/qt/hot_key.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>

namespace kst::ui::qt {
namespace {

constexpr uint32_t kKeysymF10 = 0xFFC7;
constexpr uint16_t kModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
// Num Lock and Caps Lock must not stop the key.
constexpr uint16_t kIgnored[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                 XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// Scans the server's whole keyboard mapping, min_keycode through max_keycode and every column, for
// the first keycode carrying keysym. The inner break only leaves the column loop, and the outer
// condition then stops the scan. 0 means no reply or no match, and the constructor treats it as
// failure.
uint8_t KeycodeOf(xcb_connection_t* c, uint32_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const uint8_t first = setup->min_keycode;
  const int count = setup->max_keycode - first + 1;
  xcb_get_keyboard_mapping_reply_t* reply =
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr);
  if (reply == nullptr) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  const int per = reply->keysyms_per_keycode;
  uint8_t found = 0;
  for (int k = 0; k < count && found == 0; ++k)
    for (int i = 0; i < per; ++i)
      if (syms[k * per + i] == keysym) {
        found = static_cast<uint8_t>(first + k);
        break;
      }
  std::free(reply);
  return found;
}

}  // namespace

HotKey::HotKey(WindowHandle target, uint32_t id) : target_(target), id_(id) {
  xcb_connection_t* c = Connection();
  if (c == nullptr) return;
  const uint8_t keycode = KeycodeOf(c, kKeysymF10);
  if (keycode == 0) return;
  root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  bool ok = true;
  // Each lock-key combination needs its own grab, because the server matches modifier state
  // exactly; four grabs cover Num Lock and Caps Lock on or off.
  for (uint16_t extra : kIgnored) {
    xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, root_, kModifiers | extra, keycode,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
      std::free(error);
      ok = false;
    }
  }
  // If any grab fails, all four are released and keycode_ stays 0, so registered() reports false
  // and the destructor returns at once.
  if (!ok) {
    for (uint16_t extra : kIgnored) xcb_ungrab_key(c, keycode, root_, kModifiers | extra);
    xcb_flush(c);
    return;
  }
  keycode_ = keycode;
  qGuiApp->installNativeEventFilter(this);
}

HotKey::~HotKey() {
  if (keycode_ == 0) return;
  if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
  if (xcb_connection_t* c = Connection()) {
    for (uint16_t extra : kIgnored) xcb_ungrab_key(c, keycode_, root_, kModifiers | extra);
    xcb_flush(c);
  }
}

bool HotKey::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  // The top bit marks events sent by another client; masking it lets those presses match too.
  if ((event->response_type & 0x7F) != XCB_KEY_PRESS) return false;
  auto* key = static_cast<xcb_key_press_event_t*>(message);
  // Other modifier bits, such as the ignored lock keys, may be set as well; only Ctrl and Shift
  // must both be present. Returning true consumes the press so no widget sees it.
  if (key->detail != keycode_ || (key->state & kModifiers) != kModifiers) return false;
  CurrentEventLoop().PostMessage(target_, kWmHotKey, id_, 0);
  return true;
}

}  // namespace kst::ui::qt
