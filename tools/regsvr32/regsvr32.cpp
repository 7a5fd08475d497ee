// regsvr32.exe of the prefix. Its exit codes are the system tool's, which
// installers test; without /s the outcome is printed where the system's tool
// shows a message box.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/library.h"
#include "tools/common/tool_command_line.h"
#include "tools/common/guarded_main.h"

namespace {

constexpr kst::tools::ToolHelp kHelp = {
    .name = "regsvr32.exe",
    .synopsis = "[/u] [/s] [/n] [/i[:CMDLINE]] SERVER...",
    .purpose = "Registers and unregisters the in-process servers of a prefix.",
    .body =
        "Loads each SERVER library (a Windows path of the prefix) and calls its\n"
        "DllRegisterServer.\n"
        "  /u  call DllUnregisterServer instead\n"
        "  /s  silent: print nothing\n"
        "  /i  call DllInstall too (with /n: only DllInstall)\n",
    .exit_status =
        "  0  done\n"
        "  1  a bad command line\n"
        "  3  a library would not load\n"
        "  4  the entry point is missing\n"
        "  5  the call failed\n",
};

// Exit codes as the help lists them; when several servers fail, the code of the last failure is
// returned.
constexpr int kFailArgs = 1;
constexpr int kFailLoad = 3;
constexpr int kFailEntry = 4;
constexpr int kFailReg = 5;

using kst::platform::HResult;
using RegisterFn = kst::platform::DllRegisterServerFn;
using InstallFn = HResult (*)(int, const wchar_t*);

// Accepts '/' or '-' and any letter case, so "/U", "-u" and "/u" all match "u"; for "i", a
// "/i:CMDLINE" form matches as well.
bool IsSwitch(const std::string& arg, const char* name) {
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return false;
  std::string body = arg.substr(1);
  std::string lower;
  for (char c : body) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string n(name);
  return lower == n || (n == "i" && lower.rfind("i:", 0) == 0);
}

// Loads one server, calls the register or unregister entry unless /n is given, then DllInstall
// when /i is given; after a successful load, every path out frees the library.
int RegisterOne(const std::string& server, bool unregister, bool install, bool call_register,
                bool silent) {
  kst::platform::Library lib = kst::platform::LoadLibrary(server);
  if (!lib) {
    if (!silent) {
      std::fprintf(stderr, "LoadLibrary(\"%s\") failed.\n%s\n", server.c_str(),
                   kst::platform::LastLoadFailure().c_str());
    }
    return kFailLoad;
  }
  // Chosen before any call, so the error and success lines name the same entry even when only
  // DllInstall runs.
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  int result = 0;
  if (call_register) {
    auto fn = reinterpret_cast<RegisterFn>(kst::platform::GetProcAddress(lib, entry));
    if (!fn) {
      if (!silent) {
        std::fprintf(stderr, "%s was loaded, but the %s entry point was not found.\n",
                     server.c_str(), entry);
      }
      kst::platform::FreeLibrary(lib);
      return kFailEntry;
    }
    HResult hr = fn();
    // A negative HRESULT is a failure; zero and positive success codes pass.
    if (hr < 0) {
      if (!silent)
        std::fprintf(stderr, "%s in %s failed.\nReturn code was: 0x%08x\n", entry, server.c_str(),
                     static_cast<unsigned>(hr));
      kst::platform::FreeLibrary(lib);
      return kFailReg;
    }
  }
  if (install) {
    auto fn = reinterpret_cast<InstallFn>(kst::platform::GetProcAddress(lib, "DllInstall"));
    if (!fn) {
      if (!silent)
        std::fprintf(stderr, "%s: DllInstall entry point was not found.\n", server.c_str());
      kst::platform::FreeLibrary(lib);
      return kFailEntry;
    }
    // DllInstall gets 1 to install and 0 to uninstall. Its failure only sets the result, so the
    // library is still freed below and no success line is printed.
    if (fn(unregister ? 0 : 1, L"") < 0) result = kFailReg;
  }
  if (result == 0 && !silent) std::printf("%s in %s succeeded.\n", entry, server.c_str());
  kst::platform::FreeLibrary(lib);
  return result;
}

}  // namespace

static int ToolMain(int argc, char** argv) {
  std::vector<std::string> args;
  if (auto done = kst::tools::StartTool(kHelp, argc, argv, &args)) return *done;
  bool unregister = false, silent = false, install = false, no_register = false;
  std::vector<std::string> servers;
  for (const std::string& arg : args) {
    if (IsSwitch(arg, "u")) {
      unregister = true;
    } else if (IsSwitch(arg, "s")) {
      silent = true;
    } else if (IsSwitch(arg, "i")) {
      install = true;
    } else if (IsSwitch(arg, "n")) {
      no_register = true;
    } else if (!arg.empty() && arg[0] == '/') {
      // Only a /s placed before the bad flag silences this message, since later arguments have not
      // been read yet.
      if (!silent) kst::tools::UsageError("unrecognized flag " + arg);
      return kFailArgs;
    } else {
      servers.push_back(arg);
    }
  }
  // /n without /i would call nothing, so it is refused like a missing server.
  if (servers.empty() || (no_register && !install)) {
    if (!silent) kst::tools::UsageError(servers.empty() ? "no server named" : "/n needs /i");
    return kFailArgs;
  }
  int result = 0;
  for (const std::string& server : servers) {
    int r = RegisterOne(server, unregister, install, !no_register, silent);
    // Every server is tried; a later failure overwrites an earlier code, and a success leaves it
    // as it is.
    if (r != 0) result = r;
  }
  return result;
}

int main(int argc, char** argv) {
  return kst::tools::GuardedMain("regsvr32.exe", ToolMain, argc, argv);
}
