// The Secure Folder launcher: opens the Secure Folder with the machine's
// explorer.exe and does nothing else (no password, no decryption).
#pragma once

#include <string>

namespace kst::vxlink {

// Exit code of the launcher in every case.
inline constexpr int kLauncherExitCode = 1;

// The Secure Folder path as the launcher finds it: HKLM "dir", then
// "basedir" of kst_sys.ini in that folder. "" when any piece is missing.
std::string SecureFolderPath();

// With an empty command line, starts "Explorer.exe <path>" (the path
// unquoted, as stored) when a path is set. Any argument, even a blank one,
// makes it do nothing. Returns the exit code.
int RunLauncher(int argument_count);

}  // namespace kst::vxlink
