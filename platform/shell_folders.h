// Special folders (SHGetSpecialFolderPath) of the emulated user.
#pragma once

#include <string>

namespace kst::platform {

inline constexpr int kCsidlDesktop = 0x0000;
inline constexpr int kCsidlPrograms = 0x0002;
inline constexpr int kCsidlPersonal = 0x0005;
inline constexpr int kCsidlRecent = 0x0008;
inline constexpr int kCsidlStartMenu = 0x000b;
inline constexpr int kCsidlDesktopDirectory = 0x0010;
inline constexpr int kCsidlCommonStartMenu = 0x0016;
inline constexpr int kCsidlCommonPrograms = 0x0017;
inline constexpr int kCsidlCommonDesktopDirectory = 0x0019;
inline constexpr int kCsidlAppData = 0x001a;
inline constexpr int kCsidlLocalAppData = 0x001c;
inline constexpr int kCsidlCommonAppData = 0x0023;
inline constexpr int kCsidlInternetCache = 0x0020;
inline constexpr int kCsidlCookies = 0x0021;
inline constexpr int kCsidlHistory = 0x0022;
inline constexpr int kCsidlWindows = 0x0024;
inline constexpr int kCsidlSystem = 0x0025;
inline constexpr int kCsidlProgramFiles = 0x0026;
inline constexpr int kCsidlFlagCreate = 0x8000;  // may be or'ed into a CSIDL: create

// Windows path of the folder, without a trailing backslash; "" for an unknown
// CSIDL. With create, a missing folder is made. These are also the values of
// HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders.
std::string SpecialFolderPath(int csidl, bool create = false);

// Name of the Shell Folders value for a CSIDL ("Desktop", "Programs",
// "Common Programs", "Start Menu", "Recent", "Cookies", "Cache", "History",
// "AppData", "Personal", "Local AppData", and under HKLM "Common Desktop",
// "Common Start Menu", "Common AppData"); "" when it has none.
std::string ShellFolderValueName(int csidl);

}  // namespace kst::platform
