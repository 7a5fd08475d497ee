// regsvr32 [/u] [/s] [/i[:cmdline]] [/n] <server>...
//
// Loads each server library (a Windows path in the prefix) and calls
// DllRegisterServer, or DllUnregisterServer with /u. Exit codes are those of
// the system's tool: 0 success, 1 bad arguments, 3 the library would not
// load, 4 the entry point is missing, 5 the call failed. Without /s the
// outcome is printed, where the system's tool shows a message box.
#include <dlfcn.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

constexpr int kFailArgs = 1;
constexpr int kFailLoad = 3;
constexpr int kFailEntry = 4;
constexpr int kFailReg = 5;

using HResult = int32_t;
using RegisterFn = HResult (*)();
using InstallFn = HResult (*)(int, const wchar_t*);

bool IsSwitch(const std::string& arg, const char* name) {
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return false;
  std::string body = arg.substr(1);
  std::string lower;
  for (char c : body) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string n(name);
  return lower == n || (n == "i" && lower.rfind("i:", 0) == 0);
}

int RegisterOne(const std::string& server, bool unregister, bool install, bool call_register,
                bool silent) {
  auto host = kst::platform::ToHostPath(server);
  void* lib = host ? dlopen(host->c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!lib) {
    if (!silent) {
      std::fprintf(stderr, "LoadLibrary(\"%s\") failed.\n%s\n", server.c_str(),
                   host ? dlerror() : "The system cannot find the path specified.");
    }
    return kFailLoad;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  int result = 0;
  if (call_register) {
    auto fn = reinterpret_cast<RegisterFn>(dlsym(lib, entry));
    if (!fn) {
      if (!silent) {
        std::fprintf(stderr, "%s was loaded, but the %s entry point was not found.\n",
                     server.c_str(), entry);
      }
      dlclose(lib);
      return kFailEntry;
    }
    HResult hr = fn();
    if (hr < 0) {
      if (!silent)
        std::fprintf(stderr, "%s in %s failed.\nReturn code was: 0x%08x\n", entry, server.c_str(),
                     static_cast<unsigned>(hr));
      dlclose(lib);
      return kFailReg;
    }
  }
  if (install) {
    auto fn = reinterpret_cast<InstallFn>(dlsym(lib, "DllInstall"));
    if (!fn) {
      if (!silent)
        std::fprintf(stderr, "%s: DllInstall entry point was not found.\n", server.c_str());
      dlclose(lib);
      return kFailEntry;
    }
    if (fn(unregister ? 0 : 1, L"") < 0) result = kFailReg;
  }
  if (result == 0 && !silent) std::printf("%s in %s succeeded.\n", entry, server.c_str());
  dlclose(lib);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false, silent = false, install = false, no_register = false;
  std::vector<std::string> servers;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (IsSwitch(arg, "u")) {
      unregister = true;
    } else if (IsSwitch(arg, "s")) {
      silent = true;
    } else if (IsSwitch(arg, "i")) {
      install = true;
    } else if (IsSwitch(arg, "n")) {
      no_register = true;
    } else if (!arg.empty() && arg[0] == '/') {
      if (!silent) std::fprintf(stderr, "Unrecognized flag: %s\n", arg.c_str());
      return kFailArgs;
    } else {
      servers.push_back(arg);
    }
  }
  if (servers.empty() || (no_register && !install)) {
    if (!silent) std::fprintf(stderr, "Usage: regsvr32 [/u] [/s] [/n] [/i[:cmdline]] dllname\n");
    return kFailArgs;
  }
  int result = 0;
  for (const std::string& server : servers) {
    int r = RegisterOne(server, unregister, install, !no_register, silent);
    if (r != 0) result = r;
  }
  return result;
}
