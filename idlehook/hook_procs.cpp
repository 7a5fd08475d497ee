/*
 * Hook procedures shared by every process that loads the library. They stamp the newest input time
 * and, while pepg_on is set, keep keystrokes meant for password fields or browser windows from
 * later hooks. MessageProc classifies the window of each key-down into password_field and browser,
 * and KeyboardProc acts on those flags. Every field goes through Load and Store because many
 * processes write the same mapped section without locks. SetUserFlag leaves per-user registry
 * flags that the main program collects.
 */
#include "idlehook/hook_procs.h"

#include <cstring>

#include "idlehook/hook_state.h"
#include "platform/clock.h"
#include "platform/hooks.h"
#include "platform/registry.h"

namespace kst::idlehook {
namespace {

using platform::CallNextHookEx;

constexpr char kBrowserClass[] = "Internet Explorer_Server";
// Longest class name read.
constexpr int kClassNameUnits = 64;

void SetUserFlag(const char* name) {
  platform::RegKey key;
  // The flag lands under HKCU, where the main program's collection tick reads it and clears it
  // again.
  if (platform::RegCreateKey(platform::RootKey(platform::RegRoot::kCurrentUser),
                             "Software\\Quillon\\kstguard",
                             platform::kKeyQueryValue | platform::kKeyCreateSubKey |
                                 platform::kKeySetValue,
                             &key) != 0)
    return;  // a flag that cannot be written is only a missed count
  platform::RegSetDword(key, name, 1);
}

void TouchInput() { Store(State().last_input, platform::CurrentClock().TickCount()); }

// A newly installed hook is called first.
void MoveKeyboardHookToHead() {
  SharedState& s = State();
  // Unhooking and hooking again puts this hook ahead of any installed since, so it sees keys
  // first.
  platform::UnhookWindowsHookEx(Load(s.keyboard_hook));
  Store(s.keyboard_hook, platform::SetWindowsHookEx(
                             platform::kWhKeyboard, KeyboardProc,
                             reinterpret_cast<const void*>(&KeyboardProc), 0));
}

void Install(uint32_t& slot, int id, platform::HookProc proc) {
  // A non-zero slot counts as installed, so IdleUIInit and PPSUIInit share one keyboard hook.
  if (Load(slot) != 0) return;
  Store(slot, platform::SetWindowsHookEx(id, proc, reinterpret_cast<const void*>(proc), 0));
}

}  // namespace

intptr_t KeyboardProc(int code, uintptr_t virtual_key, intptr_t key_flags) {
  SharedState& s = State();
  if (code == platform::kHcAction) TouchInput();
  if (!Load(s.pepg_on)) return CallNextHookEx(Load(s.keyboard_hook), code, virtual_key, key_flags);
  const bool password = Load(s.password_field) != 0;
  const bool browser = Load(s.browser) != 0;
  if (password) {
    SetUserFlag(kPasswordFlag);
    // Returning 0 without CallNextHookEx keeps the key from every hook further down the chain.
    if (!browser) return 0;
  }
  if (!password && !browser) {
    // With the data protector set, keys to any window are held back.
    if (Load(s.data_protector_on)) return 0;
    return CallNextHookEx(Load(s.keyboard_hook), code, virtual_key, key_flags);
  }
  // Reached only when the newest key-down went to a browser window, whether or not it also was a
  // password field.
  SetUserFlag(kBrowserFlag);
  return 0;
}

intptr_t MessageProc(int code, uintptr_t removal, intptr_t msg_address) {
  SharedState& s = State();
  const auto* msg = reinterpret_cast<const platform::Msg*>(msg_address);
  if (code < 0 || !msg || msg->hwnd == 0)
    return CallNextHookEx(Load(s.message_hook), code, removal, msg_address);
  if (Load(s.data_protector_on)) {
    MoveKeyboardHookToHead();
    return 0;
  }
  // Characters are held back while the newest key-down went to a protected window.
  if (msg->message == platform::kWmChar && (Load(s.password_field) || Load(s.browser))) return 0;
  if (msg->message != platform::kWmKeyDown)
    return CallNextHookEx(Load(s.message_hook), code, removal, msg_address);
  if (platform::GetWindowLong(msg->hwnd, platform::kGwlStyle) & platform::kEsPassword) {
    Store(s.password_field, 1);
    MoveKeyboardHookToHead();
    return 0;
  }
  Store(s.password_field, 0);
  char class_name[kClassNameUnits + 1] = {};
  // The zeroed buffer makes a failed call compare as an empty name, which is never the browser
  // class.
  platform::GetClassName(msg->hwnd, class_name, sizeof class_name);
  if (std::strcmp(class_name, kBrowserClass) == 0) {
    Store(s.browser, 1);
    MoveKeyboardHookToHead();
    return 0;
  }
  Store(s.browser, 0);
  return CallNextHookEx(Load(s.message_hook), code, removal, msg_address);
}

intptr_t MouseProc(int code, uintptr_t message, intptr_t hook_data) {
  SharedState& s = State();
  const auto* data = reinterpret_cast<const platform::MouseHookData*>(hook_data);
  if (code == platform::kHcAction && data) {
    // Only a move to a new point, or a non-move message such as a click, refreshes the idle time;
    // repeated moves at one point do not.
    if (data->pt.x != Load(s.mouse_x) || data->pt.y != Load(s.mouse_y)) {
      Store(s.mouse_x, data->pt.x);
      Store(s.mouse_y, data->pt.y);
      TouchInput();
    } else if (message != platform::kWmMouseMove) {
      TouchInput();  // a click or the wheel without movement
    }
  }
  return CallNextHookEx(Load(s.mouse_hook), code, message, hook_data);
}

void InstallKeyboardHook() { Install(State().keyboard_hook, platform::kWhKeyboard, KeyboardProc); }
void InstallMouseHook() { Install(State().mouse_hook, platform::kWhMouse, MouseProc); }
void InstallMessageHook() { Install(State().message_hook, platform::kWhGetMessage, MessageProc); }

void RemoveHook(uint32_t& slot) {
  if (uint32_t hook = Load(slot)) platform::UnhookWindowsHookEx(hook);
  Store(slot, 0);
}

}  // namespace kst::idlehook
