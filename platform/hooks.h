// Hooks port: the emulated desktop of the machine prefix (windows with class
// names, styles and focus), system-wide keyboard, mouse and get-message hook
// chains spanning the processes of the prefix, and the user's input.
//
// A hook procedure runs in the process that installed it, on a thread of the
// port's own; the process that feeds input (kst-desktop, a test) walks each
// chain, newest hook first, calling into the hooking processes. A hook that
// calls CallNextHookEx lets the chain go on after it returns; one that returns
// without calling it ends the chain there, and its result is the chain's.
// For a key, the get-message hooks see the queued WM_KEYDOWN/WM_KEYUP before
// the keyboard hooks see the key, so a hook that classifies the target window
// acts on that same keystroke; a key that a keyboard hook answers nonzero is
// thrown away, otherwise it reaches the window (and its WM_CHAR, after the
// get-message hooks saw that too, adds the character to the window's text).
// Hooks of a process that ended are dropped.
//
// Windows live in <prefix>/run/ until destroyed, whichever process made them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kst::platform {

using Hwnd = uint32_t;
using Hhook = uint32_t;
using HookProc = intptr_t (*)(int code, uintptr_t wparam, intptr_t lparam);

inline constexpr int kWhKeyboard = 2;
inline constexpr int kWhGetMessage = 3;
inline constexpr int kWhMouse = 7;
inline constexpr int kHcAction = 0;
inline constexpr uintptr_t kPmRemove = 1;

inline constexpr uint32_t kWmKeyDown = 0x100;
inline constexpr uint32_t kWmKeyUp = 0x101;
inline constexpr uint32_t kWmChar = 0x102;
inline constexpr uint32_t kWmMouseMove = 0x200;
inline constexpr uint32_t kWmLButtonDown = 0x201;
inline constexpr uint32_t kWmLButtonUp = 0x202;

inline constexpr int kGwlStyle = -16;
inline constexpr uint32_t kEsPassword = 0x20;
inline constexpr uint32_t kWsVisible = 0x10000000;

// Key flags of a keyboard hook's lParam: bit 31 is set for a key release.
inline constexpr uint32_t kKeyReleased = 0x80000000u;

struct Point {
  int32_t x = 0;
  int32_t y = 0;
};
// MOUSEHOOKSTRUCT, what a mouse hook's lParam points at.
struct MouseHookData {
  Point pt;
  Hwnd hwnd = 0;
  uint32_t hit_test = 0;
  uint64_t extra_info = 0;
};
// MSG, what a get-message hook's lParam points at.
struct Msg {
  Hwnd hwnd = 0;
  uint32_t message = 0;
  uint64_t wparam = 0;
  int64_t lparam = 0;
  uint32_t time = 0;
  Point pt;
};

// --- Hooks ------------------------------------------------------------------

// SetWindowsHookEx for every thread of the desktop (thread 0): kWhKeyboard,
// kWhMouse or kWhGetMessage. `module` is any address inside the module that
// holds the procedure. The newest hook is called first. 0 with last error
// 87 for an unknown kind or a null procedure.
Hhook SetWindowsHookEx(int id, HookProc proc, const void* module, uint32_t thread_id);
// False with 1404 (invalid hook handle) for a handle that is not installed.
bool UnhookWindowsHookEx(Hhook hook);
struct HookInfo {
  Hhook handle = 0;
  int id = 0;
  uint32_t pid = 0;  // of the installing process
};
// The installed hooks of processes that still run, newest first.
std::vector<HookInfo> ListHooks();
// True while the hook is installed by a process that still runs.
bool IsHookInstalled(Hhook hook);
// Inside a hook procedure: lets the chain go on past this hook. Returns 0;
// the rest of the chain runs once this procedure returns.
intptr_t CallNextHookEx(Hhook hook, int code, uintptr_t wparam, intptr_t lparam);

// --- Windows ----------------------------------------------------------------

struct WindowInfo {
  Hwnd hwnd = 0;
  std::string class_name;
  std::string title;
  uint32_t style = 0;
  std::string text;  // the characters the window received
};

// Makes a window of the given class and style; 0 with last error on failure.
Hwnd CreateDesktopWindow(std::string_view class_name, std::string_view title, uint32_t style);
bool DestroyDesktopWindow(Hwnd hwnd);
bool IsDesktopWindow(Hwnd hwnd);
// GetWindowLong: the style for kGwlStyle; 0 with 1400 for a window that does not exist.
uint32_t GetWindowLong(Hwnd hwnd, int index);
// GetClassName: at most max-1 bytes and a NUL; the count copied, 0 on failure.
int GetClassName(Hwnd hwnd, char* buffer, int max);
Hwnd GetFocus();
bool SetFocus(Hwnd hwnd);
std::optional<WindowInfo> GetDesktopWindow(Hwnd hwnd);
std::vector<WindowInfo> ListDesktopWindows();

// --- Input --------------------------------------------------------------------

// One key pressed or released, into `hwnd` (0: the focused window). `ch` is
// the character a press produces (0 for none). False with 1400 when there is
// no such window.
bool SendKey(Hwnd hwnd, uint32_t virtual_key, bool released, char ch);
// Types text into a window: a press and a release per character.
bool TypeText(Hwnd hwnd, std::string_view text);
// The pointer moves to (x, y), or a button message at the current position.
bool SendMouse(uint32_t message, Point pt);
// Where the mouse pointer is.
Point CursorPosition();

// Milliseconds since the host's own user last gave input, where the host's
// display tells (X11 screen-saver extension); nullopt elsewhere.
std::optional<uint32_t> HostInputIdleMs();

}  // namespace kst::platform
