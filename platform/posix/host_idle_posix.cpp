// The host user's input idle time from the X11 screen-saver extension. The
// libraries are loaded when first needed, so the build and hosts without a
// display need neither.
#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include "platform/hooks.h"

namespace kst::platform {
namespace {

// The extension's info block, as the library fills it.
struct ScreenSaverInfo {
  unsigned long window;
  int state;
  int kind;
  unsigned long til_or_since;
  unsigned long idle;
  unsigned long event_mask;
};

struct X11 {
  void* display = nullptr;
  unsigned long root = 0;
  ScreenSaverInfo* info = nullptr;
  int (*query)(void*, unsigned long, ScreenSaverInfo*) = nullptr;
};

// Null when there is no display or no extension.
X11* Connect() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  void* xss = dlopen("libXss.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!xlib || !xss) return nullptr;
  auto open_display = reinterpret_cast<void* (*)(const char*)>(dlsym(xlib, "XOpenDisplay"));
  auto default_root = reinterpret_cast<unsigned long (*)(void*)>(dlsym(xlib, "XDefaultRootWindow"));
  auto has_extension =
      reinterpret_cast<int (*)(void*, int*, int*)>(dlsym(xss, "XScreenSaverQueryExtension"));
  auto alloc_info = reinterpret_cast<ScreenSaverInfo* (*)()>(dlsym(xss, "XScreenSaverAllocInfo"));
  auto query = reinterpret_cast<int (*)(void*, unsigned long, ScreenSaverInfo*)>(
      dlsym(xss, "XScreenSaverQueryInfo"));
  if (!open_display || !default_root || !has_extension || !alloc_info || !query) return nullptr;
  void* display = open_display(nullptr);
  if (!display) return nullptr;
  int event_base = 0, error_base = 0;
  if (!has_extension(display, &event_base, &error_base)) return nullptr;
  auto* x11 = new X11{display, default_root(display), alloc_info(), query};
  return x11->info ? x11 : nullptr;
}

}  // namespace

std::optional<uint32_t> HostInputIdleMs() {
  // The connection lives for the process; guards its one-time setup and use.
  static std::mutex mu;
  static X11* x11 = Connect();
  std::lock_guard lock(mu);
  if (!x11 || !x11->query(x11->display, x11->root, x11->info)) return std::nullopt;
  return static_cast<uint32_t>(x11->info->idle);
}

}  // namespace kst::platform
