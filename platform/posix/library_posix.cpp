/*
 * Loads shared libraries for Windows-style paths and runs their optional DllMain entry.
 * LoadLibrary resolves a bare name to a candidate path, maps it to the host, opens it with dlopen
 * and counts the load; DllMain attach runs only on a library's first counted load, and detach runs
 * in FreeLibrary when the count falls back to zero. A text reason for the last failure is kept per
 * thread for LastLoadFailure.
 */
#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/files.h"
#include "platform/library.h"
#include "platform/machine.h"
#include "platform/processes.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

// Per-thread reason for the last LoadLibrary failure.
thread_local std::string t_last_failure;

// Loads per library, so DllMain sees the first load and the last unload.
struct LoadCounts {
  std::mutex mu;
  std::map<void*, int> counts;
};
LoadCounts& Counts() {
  static LoadCounts* counts = new LoadCounts;
  return *counts;
}

DllMainFn EntryOf(void* handle) { return reinterpret_cast<DllMainFn>(dlsym(handle, "DllMain")); }

// A bare name is looked for where Windows looks first: beside the program,
// then in the system and Windows folders.
std::string Locate(std::string_view name) {
  // A name with a backslash or colon is already a path and is used as given.
  if (name.find('\\') != std::string_view::npos || name.find(':') != std::string_view::npos)
    return std::string(name);
  std::string own = OwnModulePath();
  const size_t slash = own.find_last_of('\\');
  // The program's folder with its trailing backslash, or empty when the path has no backslash.
  own = slash == std::string::npos ? std::string() : own.substr(0, slash + 1);
  for (const std::string& folder : {own, SystemFolder() + "\\", WindowsFolder() + "\\"}) {
    if (folder.empty()) continue;
    const std::string candidate = folder + std::string(name);
    if (GetFileAttributes(candidate) != kInvalidFileAttributes) return candidate;
  }
  // Nothing found: the bare name is returned unchanged, and the existence check in LoadLibrary
  // then fails.
  return std::string(name);
}

}  // namespace

Library LoadLibrary(std::string_view windows_path) {
  const std::string path = Locate(windows_path);
  const auto host = ToHostPath(path);
  if (!host) {
    t_last_failure = "The system cannot find the path specified.";
    return nullptr;
  }
  if (GetFileAttributes(path) == kInvalidFileAttributes) {
    t_last_failure = "The system cannot find the file specified.";
    SetLastError(kErrorFileNotFound);
    return nullptr;
  }
  void* handle = dlopen(host->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    t_last_failure = why ? why : "The specified module could not be found.";
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  LoadCounts& c = Counts();
  std::lock_guard lock(c.mu);
  // Only the first load runs attach; if DllMain refuses, the count is undone and the library
  // closed.
  if (++c.counts[handle] == 1) {
    const DllMainFn entry = EntryOf(handle);
    if (entry && !entry(static_cast<Library>(handle), kDllProcessAttach, nullptr)) {
      c.counts.erase(handle);
      dlclose(handle);
      t_last_failure = "A dynamic link library (DLL) initialization routine failed.";
      SetLastError(kErrorDllInitFailed);
      return nullptr;
    }
  }
  return static_cast<Library>(handle);
}

void* GetProcAddress(Library library, const char* name) {
  if (!library || !name) {
    SetLastError(kErrorInvalidHandle);
    return nullptr;
  }
  // Clears any earlier dlerror state before the lookup.
  dlerror();
  void* symbol = dlsym(library, name);
  if (!symbol) SetLastError(kErrorProcNotFound);
  return symbol;
}

bool FreeLibrary(Library library) {
  if (!library) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  {
    LoadCounts& c = Counts();
    std::lock_guard lock(c.mu);
    const auto it = c.counts.find(library);
    // A handle with no recorded count skips detach but is still passed to dlclose.
    if (it != c.counts.end() && --it->second == 0) {
      c.counts.erase(it);
      if (const DllMainFn entry = EntryOf(library)) entry(library, kDllProcessDetach, nullptr);
    }
  }
  return dlclose(library) == 0;
}

std::string LastLoadFailure() { return t_last_failure; }

}  // namespace kst::platform
