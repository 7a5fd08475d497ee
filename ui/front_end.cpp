/*
 * Decides from the environment whether a display front end is wanted. If so, it loads the front
 * end once from the library beside this module and asks the exported entry for the instance.
 * Failures fall back to the console with a note on stderr.
 */
#include "ui/front_end.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/library.h"
#include "platform/processes.h"

namespace kst::ui {
namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

FrontEnd* Load() {
  // The front end sits beside this library, as the program's other DLLs do.
  std::string folder = platform::ModulePathOf(reinterpret_cast<const void*>(&Load));
  const size_t slash = folder.find_last_of('\\');
  // Keeps the trailing backslash. A module path without one leaves the folder empty, so the
  // library name is tried alone.
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  platform::Library library = platform::LoadLibrary(folder + kFrontEndLibrary);
  if (library == nullptr) {
    std::fprintf(stderr, "Kestrel: the display front end cannot be loaded (%s); using the console\n",
                 platform::LastLoadFailure().c_str());
    return nullptr;
  }
  using Entry = FrontEnd* (*)();
  auto entry = reinterpret_cast<Entry>(platform::GetProcAddress(library, kFrontEndEntry));
  FrontEnd* front_end = entry ? entry() : nullptr;
  if (front_end == nullptr)
    std::fprintf(stderr, "Kestrel: no display can be opened; using the console\n");
  return front_end;
}

}  // namespace

bool DisplayWanted() {
  const std::string kind = Env("KESTREL_UI");
  // Any non-empty KESTREL_UI decides alone: KESTREL_UI=console gives false even with DISPLAY set.
  if (!kind.empty()) return kind == "qt";
  if (Set("KESTREL_UI_SCRIPT")) return false;
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

FrontEnd* DisplayFrontEnd() {
  static std::once_flag once;
  static FrontEnd* front_end = nullptr;
  // A failed load also stays cached as nullptr, so Load runs and reports at most once.
  std::call_once(once, [] {
    if (DisplayWanted()) front_end = Load();
  });
  return front_end;
}

}  // namespace kst::ui
