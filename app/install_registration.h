// Install-time registration, repeated at every start so that a damaged
// installation repairs itself: shortcuts, the icon handler, the .vxf file
// type and the start entry at log-on.
#pragma once

#include <string>
#include <vector>

namespace kst::app {

inline constexpr char kIconHandlerClsid[] = "{C130DC62-7AB3-4214-8D7D-C052AB4DC356}";
inline constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char kRunValue[] = "kstapp";

// The shared libraries of our build that the suite's programs load from their
// own folder: the installer puts them there, the uninstall removes them.
// kst_qt.dll is the display front end, loaded only on a display.
inline constexpr const char* kRuntimeLibraries[] = {"kst_platform.dll", "kst_core.dll",
                                                    "kst_ui.dll", "kst_qt.dll"};

// Where the shortcuts go (Windows paths of the .lnk files), in the order they
// are made: Start menu and desktop "Kestrel.lnk", then "Start Kestrel" and
// "Uninstall Kestrel" in the user's and the common Programs folder.
struct ShortcutPlaces {
  std::vector<std::string> program_links;    // to the program with "login"
  std::vector<std::string> uninstall_links;  // to the uninstall front end
  std::string user_programs_folder;          // "<Programs>\Kestrel"
};
ShortcutPlaces KestrelShortcutPlaces();

// The three steps; failures are not fatal and not reported.
void RegisterInstallation();
void CreateShortcuts();
void RegisterIconHandler();
void RegisterVxfFileType();

// The start entry: "kstapp" of the Run key = the quoted path of the launcher
// StartKST.exe, or of this program when the launcher is not installed.
void WriteStartEntry();

}  // namespace kst::app
