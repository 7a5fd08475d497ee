// kst-desktop: the emulated desktop of a prefix, for people and tests: open a
// window of a class and style, type into it, move the mouse, and watch the
// keys a keyboard hook of another program sees.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/hooks.h"
#include "platform/machine.h"
#include "tools/common/tool_command_line.h"
#include "tools/common/guarded_main.h"

namespace {

namespace platform = kst::platform;

constexpr int kExitOk = 0;

// StartTool receives this help and can end the run by itself, returning the exit code ToolMain
// then passes on.
constexpr kst::tools::ToolHelp kHelp = {
    .name = "kst-desktop",
    .synopsis = "COMMAND [ARGUMENT]...",
    .purpose = "Works the emulated desktop of a machine prefix: windows, keyboard and mouse.",
    .body =
        "Commands:\n"
        "  open CLASS [TITLE] [--password] [--style N]   make a window, print its handle\n"
        "  close HWND | focus HWND                    destroy or focus a window\n"
        "  list                                       windows (handle, class, style,\n"
        "                                             text) and hooks\n"
        "  type TEXT [--window HWND]                  type into the focused or given\n"
        "                                             window\n"
        "  move X Y | click                           move the mouse, click where it is\n"
        "  watch-keys [--seconds N] [--count N]       print the keys a keyboard hook\n"
        "                                             sees, for N seconds or N key events\n",
};

// Every complaint goes through tools::Fail, so all usage problems in this tool end with the exit
// code Fail gives.
int Usage(const std::string& complaint) { return kst::tools::Fail(complaint); }

// Takes "--name value" from args; fallback when absent.
std::string TakeOption(std::vector<std::string>& args, const std::string& name,
                       const std::string& fallback) {
  // The error TakeOption reports is dropped, so the caller only ever sees a value that starts out
  // as the fallback.
  std::string value = fallback;
  std::string error;
  kst::tools::TakeOption(&args, name, &value, &error);
  return value;
}

bool TakeFlag(std::vector<std::string>& args, const std::string& name) {
  return kst::tools::TakeFlag(&args, name);
}

// Base 0 means "0x10" reads as 16 and "010" as 8. The whole text has to be used up, so "12a" and
// "" are both refused.
bool ParseNumber(const std::string& text, long long* out) {
  char* end = nullptr;
  *out = std::strtoll(text.c_str(), &end, 0);
  return !text.empty() && end && *end == '\0';
}

// These flags are shared by the hook callback, the signal handlers and the wait loop in WatchKeys,
// and that is why they are atomic.
std::atomic<bool> g_stop{false};
std::atomic<long long> g_keys_left{0};

// Only kHcAction events are printed. With --count 3 the third key brings the count to 0 and stops
// the watch, while a count of 0 or below never comes back to 0 here, so it sets no limit.
intptr_t PrintKey(int code, uintptr_t virtual_key, intptr_t flags) {
  if (code == platform::kHcAction) {
    std::printf("key 0x%02X %s\n", static_cast<unsigned>(virtual_key),
                (static_cast<uint32_t>(flags) & platform::kKeyReleased) ? "up" : "down");
    std::fflush(stdout);
    if (--g_keys_left == 0) g_stop = true;
  }
  // Every event, printed or not, is handed on to the next hook so the other programs still get it.
  return platform::CallNextHookEx(0, code, virtual_key, flags);
}

int WatchKeys(long long seconds, long long count) {
  g_keys_left = count;
  // The lambdas capture nothing, so they turn into plain handlers. Ctrl-C or a kill only sets
  // g_stop, and the loop below then ends and removes the hook.
  std::signal(SIGTERM, [](int) { g_stop = true; });
  std::signal(SIGINT, [](int) { g_stop = true; });
  // Said before the hook is up: from then on keys may be printed at any moment.
  std::printf("watching\n");
  std::fflush(stdout);
  platform::Hhook hook = platform::SetWindowsHookEx(
      platform::kWhKeyboard, PrintKey, reinterpret_cast<const void*>(&PrintKey), 0);
  if (!hook) return Usage("cannot install a keyboard hook");
  // A limit of 0 or fewer seconds leaves only g_stop to end the wait. With --seconds 5 --count 2
  // the watch stops at whichever comes first.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!g_stop && (seconds <= 0 || std::chrono::steady_clock::now() < end))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The hook comes off whether the watch ended by time, by count or by a signal.
  platform::UnhookWindowsHookEx(hook);
  return kExitOk;
}

// ToolMain has already refused an empty argument list, so front() has a command to read.
int Run(std::vector<std::string> args) {
  const std::string command = args.front();
  args.erase(args.begin());
  long long number = 0;
  if (command == "open") {
    // Options are taken out before the positional count is checked, so they may appear anywhere on
    // the line.
    const bool password = TakeFlag(args, "--password");
    const std::string style_text = TakeOption(args, "--style", "0");
    long long style = 0;
    if (!ParseNumber(style_text, &style)) return Usage("--style needs a number");
    if (args.empty() || args.size() > 2)
      return Usage("open needs a class name and may take a title");
    // The window is always made visible. For example, --style 0x10 --password gives 0x10 |
    // kWsVisible | kEsPassword.
    uint32_t bits = static_cast<uint32_t>(style) | platform::kWsVisible;
    if (password) bits |= platform::kEsPassword;
    platform::Hwnd hwnd =
        platform::CreateDesktopWindow(args[0], args.size() > 1 ? args[1] : "", bits);
    if (!hwnd) return Usage("cannot make the window");
    std::printf("%u\n", hwnd);
    return kExitOk;
  }
  if (command == "close" || command == "focus") {
    if (args.size() != 1 || !ParseNumber(args[0], &number))
      return Usage(command + " needs a window handle");
    const auto hwnd = static_cast<platform::Hwnd>(number);
    // The same parse serves both commands, and either failure is reported as a missing window.
    bool ok = command == "close" ? platform::DestroyDesktopWindow(hwnd) : platform::SetFocus(hwnd);
    if (!ok) return Usage("no window " + args[0]);
    return kExitOk;
  }
  if (command == "list") {
    const platform::Hwnd focus = platform::GetFocus();
    for (const platform::WindowInfo& w : platform::ListDesktopWindows()) {
      // The focused window's handle is marked with "*".
      std::printf("%u%s %s style=0x%08X text=\"%s\"\n", w.hwnd, w.hwnd == focus ? "*" : "",
                  w.class_name.c_str(), w.style, w.text.c_str());
    }
    for (const platform::HookInfo& h : platform::ListHooks()) {
      // Any hook id other than keyboard or mouse is printed as "get-message".
      const char* kind = h.id == platform::kWhKeyboard ? "keyboard"
                         : h.id == platform::kWhMouse  ? "mouse"
                                                       : "get-message";
      std::printf("hook %u %s pid %u\n", h.handle, kind, h.pid);
    }
    return kExitOk;
  }
  if (command == "type") {
    // The default window "0" means the focused window, and the error message uses it to say which
    // one was missing.
    const std::string window = TakeOption(args, "--window", "0");
    if (args.size() != 1 || !ParseNumber(window, &number)) return Usage("type needs one text");
    if (!platform::TypeText(static_cast<platform::Hwnd>(number), args[0]))
      return Usage(number ? "no window " + window : std::string("no window has the focus"));
    return kExitOk;
  }
  if (command == "move") {
    long long x = 0, y = 0;
    if (args.size() != 2 || !ParseNumber(args[0], &x) || !ParseNumber(args[1], &y))
      return Usage("move needs X and Y");
    platform::SendMouse(platform::kWmMouseMove, {static_cast<int32_t>(x), static_cast<int32_t>(y)});
    return kExitOk;
  }
  if (command == "click") {
    // The click happens wherever the cursor is, with a button down followed by a button up.
    platform::SendMouse(platform::kWmLButtonDown, platform::CursorPosition());
    platform::SendMouse(platform::kWmLButtonUp, platform::CursorPosition());
    return kExitOk;
  }
  if (command == "watch-keys") {
    long long count = 0;
    // number holds the seconds here. Anything left over after both options are taken is refused.
    if (!ParseNumber(TakeOption(args, "--seconds", "0"), &number) ||
        !ParseNumber(TakeOption(args, "--count", "0"), &count) || !args.empty())
      return Usage("watch-keys takes --seconds N and --count N");
    return WatchKeys(number, count);
  }
  return kst::tools::UsageError("unknown command " + command);
}

}  // namespace

// The machine is loaded before any command runs, so a missing prefix is reported once for all of
// them.
static int ToolMain(int argc, char** argv) {
  std::vector<std::string> args;
  if (auto done = kst::tools::StartTool(kHelp, argc, argv, &args)) return *done;
  if (args.empty()) return kst::tools::UsageError("a command is needed");
  std::string error;
  if (!platform::LoadMachine(&error)) return Usage(error);
  return Run(std::move(args));
}

int main(int argc, char** argv) {
  return kst::tools::GuardedMain("kst-desktop", ToolMain, argc, argv);
}
