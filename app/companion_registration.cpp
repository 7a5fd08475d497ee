/*
 * Runs regsvr32 for the context-menu and browser-helper libraries and keeps the registry values
 * that go with them. Every run goes through Regsvr32CommandLine and RunRegsvr32. A waited run on
 * the loop thread pumps the event loop through a hidden modal window, so timers and messages keep
 * being served while regsvr32 works. The browser hand-off is made of three address values under
 * the settings key plus iwdlstate. The public calls set, reset or delete these values together.
 */
#include "app/companion_registration.h"

#include <memory>

#include "core/log.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "ui/event_loop.h"

namespace kst::app {
namespace {

using platform::RegRoot;

// This is the interval of the waiting window's timer. Each tick checks the process for at most 5
// ms.
constexpr uint32_t kPollMs = 20;

// Waits for the program while the loop keeps serving timers and messages.
int WaitPumping(platform::Process& process) {
  ui::EventLoop& loop = ui::CurrentEventLoop();
  // Off the loop thread there is no pumping, and the call blocks until the process ends.
  if (!loop.IsLoopThread()) {
    process.Wait(UINT32_MAX);
    return static_cast<int>(process.ExitCode());
  }
  ui::WindowHandle waiter =
      loop.CreateWindow([&loop, &process](ui::WindowHandle self, uint32_t message, ui::WParam,
                                          ui::LParam) -> ui::LResult {
        // Once the process has ended, the modal run ends with 0.
        if (message == ui::kWmTimer && process.Wait(5)) loop.EndModal(self, 0);
        return 0;
      });
  loop.SetTimer(waiter, 1, kPollMs);
  loop.RunModal(waiter);
  // This wait has no limit, so the exit code is only read from a process that has ended.
  process.Wait(UINT32_MAX);
  return static_cast<int>(process.ExitCode());
}

void DeleteAddressValues() {
  core::DeleteRegValue(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kWebAddressForDll);
  core::DeleteRegValue(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kWebAddressType);
  core::DeleteRegValue(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kWebAnswerForDll);
}

}  // namespace

std::string Regsvr32CommandLine(std::string_view switches, std::string_view dll_name) {
  std::string line = platform::SystemFolder() + "\\regsvr32 ";
  line += switches;
  // The path is put in quotes so that blanks in the install folder stay part of one argument.
  line += " \"" + core::InstallPath(dll_name) + "\"";
  return line;
}

int RunRegsvr32(std::string_view switches, std::string_view dll_name, bool wait) {
  const std::string line = Regsvr32CommandLine(switches, dll_name);
  std::unique_ptr<platform::Process> process = platform::StartProcess(line, {}, platform::kSwHide);
  // A process that could not be started gives -1. RegisterBrowserHelperObject treats this like any
  // other non-zero code.
  if (!process) return -1;
  return wait ? WaitPumping(*process) : 0;
}

void RegisterContextMenuExtension(bool enable) {
  // The handler key under this name and under "Kstctrl" are both removed first. Enabling twice, or
  // disabling, therefore leaves no stale handler key.
  for (const char* parent : kContextMenuHandlerParents) {
    core::DeleteRegTree(RegRoot::kClassesRoot, parent, kContextMenuHandlerName);
    core::DeleteRegTree(RegRoot::kClassesRoot, parent, "Kstctrl");
  }
  // Unregistering is also waited for, so the server is gone before the function returns.
  RunRegsvr32(enable ? "/s" : "/u /s", kContextMenuDll, /*wait=*/true);
  if (!enable) return;
  for (const char* parent : kContextMenuHandlerParents) {
    // Under each of the three parents, the handler key's default value is set to the CLSID.
    core::WriteRegString(RegRoot::kClassesRoot, std::string(parent) + "\\" + kContextMenuHandlerName, "",
                         kContextMenuClsid);
  }
}

bool RegisterBrowserHelperObject() {
  // Any non-zero exit code counts as failure, and the hand-off values are then left as they were.
  if (RunRegsvr32("/s", kBrowserHelperDll, /*wait=*/true) != 0) {
    core::LogLine("Register KgBho.dll Failed!");
    return false;
  }
  core::WriteRegDword(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kIwdlState, 1);
  DeleteAddressValues();
  return true;
}

void UnregisterBrowserHelperObject() { RunRegsvr32("/u /s", kBrowserHelperDll, /*wait=*/false); }

void ResetWebsiteHandOff() {
  core::WriteRegDword(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kIwdlState, 0);
  DeleteAddressValues();
}

void DeleteWebsiteHandOff() {
  // Unlike ResetWebsiteHandOff, this removes iwdlstate instead of writing 0 to it.
  core::DeleteRegValue(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kIwdlState);
  DeleteAddressValues();
}

}  // namespace kst::app
