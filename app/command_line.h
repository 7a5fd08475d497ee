// The words of the program's command line and the "|" lists handed over by
// the companion programs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kst::app {

enum class CommandWord {
  kNone,       // empty: a normal start
  kUninstall,  // "uninstall"
  kLogin,      // "login": show the login or the panel
  kQuit,       // "quit"
  kStop,       // "stop", the same as "quit"
  kSecureFolder,  // "securefolder": the Secure Folder page (login or setup, then the folder)
  kLogout,     // "logout": the Secure Folder's logout
  kPassword,   // "password": the Secure Folder's password change
  kMove,       // "move": the Secure Folder to another drive
  kAutoLogout,  // "autologout": the Secure Folder's idle minutes
  kUpdate,     // "update": the manual update, as the panel's Update Now starts it
  kPath,       // anything else: a file to open, normally a .vxf
};

// The text without one double quote at each end (either may be missing).
std::string TrimQuotes(std::string_view text);

// Classifies a command line: quotes at both ends are trimmed, the words
// compare without case. Anything that is not a word is a path.
CommandWord ParseCommandWord(std::string_view command_line);

// The start-up administrator test compares the untrimmed command line.
bool IsUninstallWord(std::string_view untrimmed_command_line);

// The command line of this process as Windows hands it to the program: the
// arguments after the program name, blank-separated, each quoted when it
// holds a blank (so a path with blanks survives the round trip).
std::string JoinArguments(const std::vector<std::string>& args);

// Splits a hand-off list at "|"; empty items are dropped.
std::vector<std::string> SplitPathList(std::string_view list);

}  // namespace kst::app
