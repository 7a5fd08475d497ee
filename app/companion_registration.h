// Registration of the companion servers through the prefix's regsvr32, and
// the browser helper's hand-off values.
#pragma once

#include <string>
#include <string_view>

namespace kst::app {

inline constexpr char kContextMenuDll[] = "KstCtrl.dll";
inline constexpr char kBrowserHelperDll[] = "KgBho.dll";
inline constexpr char kIconHandlerDll[] = "Vxicon.dll";
inline constexpr char kContextMenuClsid[] = "{A8C3260D-CC09-49D3-9CBB-B2041537722A}";
// The shell's handler keys for files, folders and drives; the installer
// writes them too, so the menu is there before the program's first start.
inline constexpr const char* kContextMenuHandlerParents[] = {
    "*\\shellex\\ContextMenuHandlers",
    "directory\\shellex\\ContextMenuHandlers",
    "drive\\shellex\\ContextMenuHandlers",
};
inline constexpr char kContextMenuHandlerName[] = "A1kstctrl";

// "<system folder>\regsvr32 <switches> "<install folder><dll>"".
std::string Regsvr32CommandLine(std::string_view switches, std::string_view dll_name);

// Runs regsvr32 hidden. With `wait`, pumps the event loop (on the loop
// thread) until it ends and returns its exit code; without, returns 0 once
// started. -1 when it could not be started.
int RunRegsvr32(std::string_view switches, std::string_view dll_name, bool wait);

// The context-menu extension: old handler keys are deleted, regsvr32 runs
// ("/s" or "/u /s") and is waited for, and when registering the handler keys
// are made for files, folders and drives.
void RegisterContextMenuExtension(bool enable);

// "regsvr32 /s KgBho.dll", waited for: on success iwdlstate = 1 and the three
// address values are deleted; on failure "Register KgBho.dll Failed!" is
// logged. True on success.
bool RegisterBrowserHelperObject();
// "regsvr32 /u /s KgBho.dll", not waited for.
void UnregisterBrowserHelperObject();

// iwdlstate = 0 and the three address values deleted.
void ResetWebsiteHandOff();
// The four values deleted (the panel opening with web protection off).
void DeleteWebsiteHandOff();

}  // namespace kst::app
