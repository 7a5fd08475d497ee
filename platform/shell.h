// Shell port: shell links, starting programs by Windows path, and the shell's
// "open" of a program, document or folder.
//
// Programs "in the prefix" are host executables stored under their Windows
// names (KstApp.exe, regsvr32.exe ... are ELF files): starting one executes
// that file with the prefix in force handed down through KESTREL_PREFIX.
//
// Shell links are small text files of our own format, not the binary .lnk
// layout; only our own tools read them. A link file is UTF-8 text, lines
// ending in CRLF:
//
//   [KestrelShellLink]
//   Target=C:\Program Files\Kestrel\KstApp.exe
//   Arguments=login
//   WorkingDirectory=C:\Program Files\Kestrel
//   Description=
//   IconLocation=C:\Program Files\Kestrel\KstApp.exe,0
//
// The first line identifies the format; each later line is a key, "=", and
// the value taken verbatim to the line end (quotes are kept). Unknown keys are
// ignored, so later fields can be added without breaking old readers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kst::platform {

// --- Shell links -------------------------------------------------------------

struct ShellLink {
  std::string target;       // Windows path of the program, document or folder
  std::string arguments;    // command-line text after the target
  std::string working_dir;  // Windows path, may be empty
  std::string description;
  std::string icon_path;  // empty: the target's own icon
  int icon_index = 0;
};

// IShellLink + IPersistFile::Save: writes (replacing) the link file. The
// folder must exist (3 otherwise). Sets last error on failure.
bool WriteShellLink(std::string_view link_path, const ShellLink& link);

// IPersistFile::Load: false with 2 when the file is missing, 13 when it is
// not a link of our format.
bool ReadShellLink(std::string_view link_path, ShellLink* out);

// --- Command lines -------------------------------------------------------------

// Splits a command line the way the C runtime builds argv: blanks separate
// arguments, double quotes group, 2n backslashes before a quote give n
// backslashes and a quote toggle, 2n+1 give n backslashes and a literal quote.
std::vector<std::string> SplitCommandLine(std::string_view command_line);

// --- Starting programs -----------------------------------------------------------

// ShowWindow values the product passes.
inline constexpr int kSwHide = 0;
inline constexpr int kSwShowNormal = 1;

inline constexpr uint32_t kStillActive = 259;        // GetExitCodeProcess while running
inline constexpr uint32_t kErrorBadExeFormat = 193;  // not an executable of this host

// CreateProcess with a command line: its first token (quoted or not) names the
// program. A name without a folder is looked for in the system folder, then
// the Windows folder; ".exe" is appended when the name has no extension.
// `working_dir` (Windows path) may be empty: the program's own folder. `show`
// is recorded for the program but no window is made here. Returns null and
// sets last error (2 missing program, 193 not executable on this host).
class Process;
std::unique_ptr<Process> StartProcess(std::string_view command_line,
                                      std::string_view working_dir = {}, int show = kSwShowNormal);

// A started program (CreateProcess). Destroying the object does not end the
// program; a program that is still running is then reaped in the background.
class Process {
 public:
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  uint32_t pid() const { return pid_; }
  // Waits up to timeout_ms for the program to end (0: just look). True once
  // it has ended.
  bool Wait(uint32_t timeout_ms);
  // The exit code once it has ended, kStillActive before.
  uint32_t ExitCode();

 private:
  friend std::unique_ptr<Process> StartProcess(std::string_view, std::string_view, int);
  Process() = default;
  uint32_t pid_ = 0;
  bool ended_ = false;
  uint32_t exit_code_ = kStillActive;
};

// WinExec: starts without keeping a handle. Returns a value above 31 on
// success, else the Win32 error (2, 3, 193 ...), as WinExec does.
uint32_t WinExec(std::string_view command_line, int show);

// --- Open ------------------------------------------------------------------------

// ShellExecute's SE_ERR codes; success is any value above 32.
inline constexpr uint32_t kSeErrFileNotFound = 2;
inline constexpr uint32_t kSeErrPathNotFound = 3;
inline constexpr uint32_t kSeErrAccessDenied = 5;
inline constexpr uint32_t kSeErrNoAssociation = 31;
inline constexpr uint32_t kShellExecuteOk = 42;

// ShellExecute(verb, file, parameters, directory, show). A program (.exe,
// .com) is started with the parameters; a folder is opened with the Windows
// folder's explorer.exe; a document is opened through its association under
// HKEY_CLASSES_ROOT (".ext" -> class -> shell\<verb>\command, with %1 and %L
// replaced by the path and %* by the parameters). An empty verb means "open".
// "open" of a document that no association claims goes to explorer.exe as a
// folder does, which hands it to the host desktop.
uint32_t ShellExecute(std::string_view verb, std::string_view file, std::string_view parameters,
                      std::string_view directory, int show);

// --- The host desktop --------------------------------------------------------------

// Hands a file or folder of the prefix (a Windows path) to the host desktop's
// opener (xdg-open) when a display is present, and returns without waiting
// for it. False, with nothing started, when there is no display, no opener
// on the PATH, or the path does not reach the host.
bool OpenOnHostDesktop(std::string_view windows_path);

}  // namespace kst::platform
