// Hook chains across processes. A process that installs a hook serves its
// procedures on the device "KstHooks<pid>" (Devices port): the control code
// is the hook handle, the input the call (code, wParam and what lParam points
// at), the answer the result and whether the procedure passed the call on.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/hooks.h"
#include "platform/posix/desktop_store.h"
#include "platform/posix/host_process.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

// Win32 codes for a bad window handle and a bad hook handle.
constexpr uint32_t kErrorInvalidWindowHandle = 1400;
constexpr uint32_t kErrorInvalidHookHandle = 1404;
// Hit-test value put in every mouse hook call: the client area.
constexpr uint32_t kHitClient = 1;

// What travels for one call. lParam is a value for keyboard hooks and the
// structure it points at for the others.
struct Call {
  // Sent between processes as raw bytes with memcpy, so both ends need this exact layout; id picks
  // the chain and whether lParam points at mouse or msg.
  int32_t code = 0;
  int32_t id = 0;
  uint64_t wparam = 0;
  int64_t lparam = 0;
  MouseHookData mouse;
  Msg msg;
};
struct Answer {
  // Also sent as raw bytes; passed_on is 1 when the procedure called CallNextHookEx.
  int64_t result = 0;
  uint8_t passed_on = 0;
};

// This process's hooks and the server that runs them for other processes.
struct LocalHooks {
  std::mutex mu;  // guards procs and server
  // Handle to procedure for hooks this copy installed; the server looks procedures up here.
  std::map<Hhook, HookProc> procs;
  std::unique_ptr<DeviceServer> server;
};
LocalHooks& Local() {
  // Never deleted, so it can still be used while the program exits.
  static auto* local = new LocalHooks();
  return *local;
}

// Set by CallNextHookEx on the calling thread and read back by Invoke.
thread_local bool t_passed_on = false;

// One per copy of this code in a process (a library linking the platform
// layer has its own), so each serves its own procedures.
const std::string& Endpoint() {
  static const std::string name = [] {
    char text[64];
    std::snprintf(text, sizeof text, "KstHooks%d-%llx", static_cast<int>(getpid()),
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&Local())));
    return std::string(text);
  }();
  return name;
}

Answer Invoke(HookProc proc, const Call& call) {
  Call copy = call;  // the procedure may write through lParam
  intptr_t lparam = call.lparam;
  // The pointer refers to the local copy, so a procedure's writes through lParam reach that copy
  // only.
  if (call.id == kWhMouse) lparam = reinterpret_cast<intptr_t>(&copy.mouse);
  if (call.id == kWhGetMessage) lparam = reinterpret_cast<intptr_t>(&copy.msg);
  // Saving and restoring the flag keeps a nested call on the same thread (a procedure that itself
  // runs a chain) from clearing the outer procedure's answer.
  const bool outer = t_passed_on;
  t_passed_on = false;
  Answer answer;
  answer.result = proc(call.code, static_cast<uintptr_t>(call.wparam), lparam);
  answer.passed_on = t_passed_on;
  t_passed_on = outer;
  return answer;
}

HookProc LocalProc(Hhook handle) {
  LocalHooks& local = Local();
  // The lock covers only the lookup, and the procedure runs after it is released, so a procedure
  // may install or remove hooks without deadlocking.
  std::lock_guard lock(local.mu);
  auto it = local.procs.find(handle);
  return it == local.procs.end() ? nullptr : it->second;
}

// The server is created once, under the lock; if Create fails, nothing is stored and the next call
// tries again.
bool EnsureServer() {
  LocalHooks& local = Local();
  std::lock_guard lock(local.mu);
  if (local.server) return true;
  local.server = DeviceServer::Create(
      Endpoint(),
      [](uint32_t handle, std::string_view in, uint32_t, std::string* out) -> uint32_t {
        HookProc proc = LocalProc(handle);
        // The control code is the hook handle; an unknown handle or a body of the wrong size gets
        // the invalid-hook error and no answer.
        if (!proc || in.size() != sizeof(Call)) return kErrorInvalidHookHandle;
        Call call;
        std::memcpy(&call, in.data(), sizeof call);
        Answer answer = Invoke(proc, call);
        out->assign(reinterpret_cast<const char*>(&answer), sizeof answer);
        return 0;
      });
  return local.server != nullptr;
}

// Walks the chain of call.id, newest first.
int64_t RunChain(const Call& call) {
  // One snapshot is used for the whole walk, so hooks added meanwhile are not called.
  desktop::State state = desktop::Read();
  const uint32_t self = static_cast<uint32_t>(getpid());
  // One device connection per endpoint is reused for the length of this walk.
  std::map<std::string, std::unique_ptr<DeviceHandle>> connections;
  std::vector<Hhook> dead;
  int64_t result = 0;
  for (auto it = state.hooks.rbegin(); it != state.hooks.rend(); ++it) {
    if (it->id != call.id) continue;
    Answer answer;
    // Both pid and endpoint must match, because each copy of this code in a process serves under
    // its own endpoint.
    if (it->pid == self && it->endpoint == Endpoint()) {
      HookProc proc = LocalProc(it->handle);
      if (!proc) continue;
      answer = Invoke(proc, call);
    } else {
      // The owner's identity no longer matches a live process, so its record is gathered for
      // removal.
      if (host_process::LivePid(it->owner) == 0) {
        dead.push_back(it->handle);
        continue;
      }
      std::unique_ptr<DeviceHandle>& device = connections[it->endpoint];
      if (!device) device = OpenDevice("\\\\.\\" + it->endpoint);
      uint32_t got = 0;
      if (!device || !device->IoControl(it->handle, &call, sizeof call, &answer, sizeof answer, &got) ||
          got != sizeof answer)
        continue;  // a hook its process dropped meanwhile
    }
    // A procedure that did not pass the call on ends the chain with its own result; otherwise the
    // last nonzero result seen is kept. Newest A passes on with 0, B passes on with 5, C stops
    // with 1: the result is 1, or 5 if C also passes on.
    if (!answer.passed_on) return answer.result;
    if (answer.result != 0) result = answer.result;
  }
  if (!dead.empty()) {
    // Dead records are removed in a single update after the walk.
    desktop::Update([&](desktop::State& s) {
      std::erase_if(s.hooks, [&](const desktop::HookRecord& h) {
        return std::find(dead.begin(), dead.end(), h.handle) != dead.end();
      });
      return true;
    });
  }
  return result;
}

std::optional<WindowInfo> FindWindow(const desktop::State& state, Hwnd hwnd) {
  for (const WindowInfo& w : state.windows) {
    if (w.hwnd == hwnd) return w;
  }
  return std::nullopt;
}

bool Fail(uint32_t code) {
  SetLastError(code);
  return false;
}

// Virtual-key code of a typed character (letters and digits are their
// upper-case ASCII codes, as on Windows).
uint32_t VirtualKeyOf(char ch) {
  // 'q' gives 'Q' (0x51) and newline or return gives 0x0D; all other punctuation shares one code.
  if (ch >= 'a' && ch <= 'z') return static_cast<uint32_t>(ch - 'a' + 'A');
  if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ' ')
    return static_cast<uint32_t>(ch);
  if (ch == '\n' || ch == '\r') return 0x0D;
  return 0xBA;  // an OEM punctuation key
}

}  // namespace

// --- Hooks ------------------------------------------------------------------

Hhook SetWindowsHookEx(int id, HookProc proc, const void*, uint32_t) {
  // Only keyboard, mouse and get-message hooks are accepted.
  if (!proc || (id != kWhKeyboard && id != kWhMouse && id != kWhGetMessage)) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  // The server has to exist before the record is published, so other processes can reach it.
  if (!EnsureServer()) return 0;
  Hhook handle = 0;
  const pid_t pid = getpid();
  // The procedure is known locally before any other process can call it.
  std::lock_guard lock(Local().mu);
  bool stored = desktop::Update([&](desktop::State& state) {
    handle = state.next_handle++;
    state.hooks.push_back(desktop::HookRecord{handle, id, host_process::Identity(pid),
                                              static_cast<uint32_t>(pid), Endpoint()});
    Local().procs[handle] = proc;
    return true;
  });
  if (!stored) {
    // If the update failed, any procedure stored under the handle is dropped again.
    Local().procs.erase(handle);
    return 0;
  }
  return handle;
}

bool UnhookWindowsHookEx(Hhook hook) {
  bool found = false;
  desktop::Update([&](desktop::State& state) {
    // Only records from this copy's endpoint are removed, so a handle owned by another process
    // fails; the local procedure is erased either way.
    found = std::erase_if(state.hooks, [&](const desktop::HookRecord& h) {
              return h.handle == hook && h.endpoint == Endpoint();
            }) > 0;
    return found;
  });
  std::lock_guard lock(Local().mu);
  Local().procs.erase(hook);
  return found || Fail(kErrorInvalidHookHandle);
}

std::vector<HookInfo> ListHooks() {
  std::vector<HookInfo> out;
  desktop::State state = desktop::Read();
  for (auto it = state.hooks.rbegin(); it != state.hooks.rend(); ++it) {
    // Newest first, listing only hooks whose owners still live; dead records are left in place
    // here.
    if (host_process::LivePid(it->owner) != 0) out.push_back(HookInfo{it->handle, it->id, it->pid});
  }
  return out;
}

bool IsHookInstalled(Hhook hook) {
  if (hook == 0) return false;
  for (const desktop::HookRecord& h : desktop::Read().hooks) {
    // The first record with the handle decides.
    if (h.handle == hook) return host_process::LivePid(h.owner) != 0;
  }
  return false;
}

intptr_t CallNextHookEx(Hhook, int, uintptr_t, intptr_t) {
  // The next hook is not called from here: the flag tells RunChain to go on to the next hook after
  // this procedure returns.
  t_passed_on = true;
  return 0;
}

// --- Windows ----------------------------------------------------------------

Hwnd CreateDesktopWindow(std::string_view class_name, std::string_view title, uint32_t style) {
  Hwnd hwnd = 0;
  desktop::Update([&](desktop::State& state) {
    // Windows and hooks draw from the same counter, so their handles never collide.
    hwnd = state.next_handle++;
    state.windows.push_back(WindowInfo{hwnd, std::string(class_name), std::string(title), style, ""});
    state.focus = hwnd;  // a new top-level window comes to the front
    return true;
  });
  return hwnd;
}

bool DestroyDesktopWindow(Hwnd hwnd) {
  bool found = false;
  desktop::Update([&](desktop::State& state) {
    found = std::erase_if(state.windows, [&](const WindowInfo& w) { return w.hwnd == hwnd; }) > 0;
    if (state.focus == hwnd) state.focus = 0;
    return found;
  });
  return found || Fail(kErrorInvalidWindowHandle);
}

std::optional<WindowInfo> GetDesktopWindow(Hwnd hwnd) {
  return FindWindow(desktop::Read(), hwnd);
}

bool IsDesktopWindow(Hwnd hwnd) { return GetDesktopWindow(hwnd).has_value(); }

uint32_t GetWindowLong(Hwnd hwnd, int index) {
  std::optional<WindowInfo> w = GetDesktopWindow(hwnd);
  // Sets the error and returns 0, which is also what a window with style 0 returns.
  if (!w) return Fail(kErrorInvalidWindowHandle), 0;
  // Only the style index is supported; any other index reads 0.
  return index == kGwlStyle ? w->style : 0;
}

int GetClassName(Hwnd hwnd, char* buffer, int max) {
  std::optional<WindowInfo> w = GetDesktopWindow(hwnd);
  if (!w) return Fail(kErrorInvalidWindowHandle), 0;
  if (!buffer || max <= 0) return Fail(kErrorInsufficientBuffer), 0;
  // The name is cut to max-1 characters and always terminated: "Edit" with max 3 gives "Ed" and
  // returns 2.
  const size_t n = std::min(w->class_name.size(), static_cast<size_t>(max - 1));
  std::memcpy(buffer, w->class_name.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

Hwnd GetFocus() { return desktop::Read().focus; }

bool SetFocus(Hwnd hwnd) {
  bool found = false;
  desktop::Update([&](desktop::State& state) {
    found = FindWindow(state, hwnd).has_value();
    if (found) state.focus = hwnd;
    return found;
  });
  return found || Fail(kErrorInvalidWindowHandle);
}

std::vector<WindowInfo> ListDesktopWindows() { return desktop::Read().windows; }

// --- Input --------------------------------------------------------------------

bool SendKey(Hwnd hwnd, uint32_t virtual_key, bool released, char ch) {
  desktop::State state = desktop::Read();
  // A zero handle targets the focused window and fails when nothing has focus.
  const Hwnd target = hwnd ? hwnd : state.focus;
  if (!FindWindow(state, target)) return Fail(kErrorInvalidWindowHandle);
  // A key-up sets the release bit plus 0x40000001 (previous-state bit, repeat count 1); a key-down
  // carries only the repeat count 1.
  const uint32_t flags = released ? kKeyReleased | 0x40000001u : 1u;
  Call call;
  call.id = kWhGetMessage;
  call.code = kHcAction;
  call.wparam = kPmRemove;
  call.msg = Msg{target, released ? kWmKeyUp : kWmKeyDown, virtual_key, flags,
                 CurrentClock().TickCount(), state.cursor};
  // The get-message chain sees the key message first, and its result does not matter.
  RunChain(call);
  call = Call{};
  call.id = kWhKeyboard;
  call.code = kHcAction;
  call.wparam = virtual_key;
  call.lparam = flags;
  // A nonzero result from the keyboard chain drops the key, so there is no WM_CHAR and no text.
  if (RunChain(call) != 0) return true;  // a hook threw the key away
  // Key-ups and keys without a character stop after the keyboard chain.
  if (released || ch == '\0') return true;
  call = Call{};
  call.id = kWhGetMessage;
  call.code = kHcAction;
  call.wparam = kPmRemove;
  call.msg = Msg{target, kWmChar, static_cast<unsigned char>(ch), flags,
                 CurrentClock().TickCount(), state.cursor};
  RunChain(call);
  // The typed character is added to the target window's text.
  desktop::Update([&](desktop::State& s) {
    for (WindowInfo& w : s.windows) {
      if (w.hwnd == target) w.text += ch;
    }
    return true;
  });
  return true;
}

bool TypeText(Hwnd hwnd, std::string_view text) {
  for (char ch : text) {
    // Each character is sent as a key-down carrying the character, then a key-up without one; the
    // first failure stops the rest.
    if (!SendKey(hwnd, VirtualKeyOf(ch), false, ch) || !SendKey(hwnd, VirtualKeyOf(ch), true, 0))
      return false;
  }
  return true;
}

bool SendMouse(uint32_t message, Point pt) {
  Hwnd focus = 0;
  desktop::Update([&](desktop::State& state) {
    focus = state.focus;
    // Only a move changes the stored cursor; other messages report it at its last position.
    if (message == kWmMouseMove) state.cursor = pt;
    pt = state.cursor;
    return message == kWmMouseMove;
  });
  Call call;
  call.id = kWhMouse;
  call.code = kHcAction;
  call.wparam = message;
  call.mouse = MouseHookData{pt, focus, kHitClient, 0};
  RunChain(call);
  return true;
}

Point CursorPosition() { return desktop::Read().cursor; }

}  // namespace kst::platform
