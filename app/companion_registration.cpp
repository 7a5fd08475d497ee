#include "app/companion_registration.h"

#include <memory>

#include "app/event_loop.h"
#include "app/log.h"
#include "app/paths.h"
#include "app/setting_names.h"
#include "app/settings_store.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/shell.h"

namespace kst::app {
namespace {

using platform::RegRoot;

constexpr uint32_t kPollMs = 20;
constexpr const char* kHandlerParents[] = {
    "*\\shellex\\ContextMenuHandlers",
    "directory\\shellex\\ContextMenuHandlers",
    "drive\\shellex\\ContextMenuHandlers",
};

// Waits for the program while the loop keeps serving timers and messages.
int WaitPumping(platform::Process& process) {
  EventLoop& loop = CurrentEventLoop();
  if (!loop.IsLoopThread()) {
    process.Wait(UINT32_MAX);
    return static_cast<int>(process.ExitCode());
  }
  WindowHandle waiter = loop.CreateWindow(
      [&loop, &process](WindowHandle self, uint32_t message, WParam, LParam) -> LResult {
        if (message == kWmTimer && process.Wait(5)) loop.EndModal(self, 0);
        return 0;
      });
  loop.SetTimer(waiter, 1, kPollMs);
  loop.RunModal(waiter);
  process.Wait(UINT32_MAX);
  return static_cast<int>(process.ExitCode());
}

void DeleteAddressValues() {
  DeleteRegValue(RegRoot::kCurrentUser, kSettingsKey, setting::kWebAddressForDll);
  DeleteRegValue(RegRoot::kCurrentUser, kSettingsKey, setting::kWebAddressType);
  DeleteRegValue(RegRoot::kCurrentUser, kSettingsKey, setting::kWebAnswerForDll);
}

}  // namespace

std::string Regsvr32CommandLine(std::string_view switches, std::string_view dll_name) {
  std::string line = platform::SystemFolder() + "\\regsvr32 ";
  line += switches;
  line += " \"" + InstallPath(dll_name) + "\"";
  return line;
}

int RunRegsvr32(std::string_view switches, std::string_view dll_name, bool wait) {
  const std::string line = Regsvr32CommandLine(switches, dll_name);
  std::unique_ptr<platform::Process> process = platform::StartProcess(line, {}, platform::kSwHide);
  if (!process) return -1;
  return wait ? WaitPumping(*process) : 0;
}

void RegisterContextMenuExtension(bool enable) {
  for (const char* parent : kHandlerParents) {
    DeleteRegTree(RegRoot::kClassesRoot, parent, "A1kstctrl");
    DeleteRegTree(RegRoot::kClassesRoot, parent, "Kstctrl");
  }
  RunRegsvr32(enable ? "/s" : "/u /s", kContextMenuDll, /*wait=*/true);
  if (!enable) return;
  for (const char* parent : kHandlerParents) {
    WriteRegString(RegRoot::kClassesRoot, std::string(parent) + "\\A1kstctrl", "",
                   kContextMenuClsid);
  }
}

bool RegisterBrowserHelperObject() {
  if (RunRegsvr32("/s", kBrowserHelperDll, /*wait=*/true) != 0) {
    LogLine("Register KgBho.dll Failed!");
    return false;
  }
  WriteRegDword(RegRoot::kCurrentUser, kSettingsKey, setting::kIwdlState, 1);
  DeleteAddressValues();
  return true;
}

void UnregisterBrowserHelperObject() { RunRegsvr32("/u /s", kBrowserHelperDll, /*wait=*/false); }

void ResetWebsiteHandOff() {
  WriteRegDword(RegRoot::kCurrentUser, kSettingsKey, setting::kIwdlState, 0);
  DeleteAddressValues();
}

void DeleteWebsiteHandOff() {
  DeleteRegValue(RegRoot::kCurrentUser, kSettingsKey, setting::kIwdlState);
  DeleteAddressValues();
}

}  // namespace kst::app
