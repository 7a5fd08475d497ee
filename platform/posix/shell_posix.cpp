// Shell port over the host: link files of our own format, programs of the
// prefix executed as host files, "open" through HKEY_CLASSES_ROOT.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/name_case.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/win_error.h"

// Spawn copies the host environment from this for every child it starts.
extern char** environ;

namespace kst::platform {
namespace {

// ReadShellLink rejects any file whose first line differs from this exact text.
constexpr char kLinkMagic[] = "[KestrelShellLink]";

std::string_view SkipBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// The program token of a command line: a quoted run, or up to the first blank
// (no backslash rules, as CreateProcess reads it). *rest gets the remainder.
std::string ProgramToken(std::string_view line, std::string_view* rest) {
  line = SkipBlanks(line);
  std::string token;
  size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    size_t end = line.find('"', 1);
    if (end == std::string_view::npos) end = line.size();
    token = std::string(line.substr(1, end - 1));
    // Steps past the closing quote; with no closing quote the token runs to the end of the line
    // and i stops at its size.
    i = end < line.size() ? end + 1 : end;
  } else {
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    token = std::string(line.substr(0, i));
  }
  *rest = SkipBlanks(line.substr(i));
  return token;
}

// Any separator or drive colon means the name is used as given instead of being searched in the
// folders.
bool HasFolder(std::string_view name) {
  return name.find_first_of("\\/:") != std::string_view::npos;
}

bool HasExtension(std::string_view name) {
  size_t slash = name.find_last_of("\\/");
  size_t dot = name.rfind('.');
  // A dot only counts after the last separator: "a.d\\prog" has no extension, so a ".exe" variant
  // gets tried.
  return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

std::string FolderOf(const std::string& windows_path) {
  size_t slash = windows_path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : windows_path.substr(0, slash);
}

bool IsHostFile(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The Windows path of the program a command line names, "" when not found.
std::string FindProgram(std::string name) {
  std::vector<std::string> candidates;
  auto add = [&](const std::string& path) {
    candidates.push_back(path);
    if (!HasExtension(path)) candidates.push_back(path + ".exe");
  };
  // For "tool", the candidates are own\tool, own\tool.exe, then the same pair in the system folder
  // and then in the Windows folder.
  if (HasFolder(name)) {
    add(name);
  } else {
    std::string own = FolderOf(OwnModulePath());
    if (!own.empty()) add(own + "\\" + name);
    add(SystemFolder() + "\\" + name);
    add(WindowsFolder() + "\\" + name);
  }
  for (const std::string& path : candidates) {
    auto host = ToHostPath(path);
    // The first candidate that maps to a host regular file wins, so the order of the candidates
    // decides which program runs.
    if (host && IsHostFile(*host)) return path;
  }
  return std::string();
}

uint32_t ErrorOfExec(int err) {
  // These exec errors mean the file exists but the host cannot run it.
  if (err == ENOEXEC || err == EINVAL || err == ELIBBAD) return kErrorBadExeFormat;
  return Win32ErrorFromErrno(err);
}

struct Spawned {
  pid_t pid = -1;
  uint32_t error = 0;
};

// Runs the host program with argv in `cwd`. Detached: through an
// intermediate child, so the program is reaped by init and no handle is
// needed. The exec error travels back through a close-on-exec pipe.
Spawned Spawn(const std::string& host, const std::vector<std::string>& args,
              const std::string& host_cwd, bool detached) {
  Spawned result;
  std::vector<std::string> env_strings;
  // The inherited KESTREL_PREFIX is dropped and replaced, so the child always sees this process's
  // prefix.
  const std::string prefix_var = "KESTREL_PREFIX=" + PrefixDir();
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, "KESTREL_PREFIX=", 15) != 0) env_strings.emplace_back(*e);
  }
  env_strings.push_back(prefix_var);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // Argument and environment arrays are built before the fork because execve needs mutable char
  // pointers.
  std::vector<std::string> arg_strings = args;
  std::vector<char*> argv;
  for (auto& s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int fds[2];
  // Close-on-exec means a successful execve closes the write end unwritten, so the parent reads 0
  // bytes; a failure writes errno instead.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    result.error = Win32ErrorFromErrno(errno);
    return result;
  }
  pid_t child = fork();
  if (child < 0) {
    result.error = Win32ErrorFromErrno(errno);
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  if (child == 0) {
    close(fds[0]);
    if (detached) {
      pid_t grandchild = fork();
      // The intermediate child exits at once, leaving the grandchild orphaned to run the program.
      if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
    }
    if (!host_cwd.empty() && chdir(host_cwd.c_str()) != 0) {
      int err = errno;
      (void)!write(fds[1], &err, sizeof err);
      // Exit code 127 marks a failed start; the parent relies on the errno sent through the pipe.
      _exit(127);
    }
    execve(host.c_str(), argv.data(), envp.data());
    int err = errno;
    (void)!write(fds[1], &err, sizeof err);
    _exit(127);
  }
  // Once the parent's copy of the write end is closed, the read below ends as soon as the child
  // has exec'd or died.
  close(fds[1]);
  if (detached) {
    int status = 0;
    // Reaps the intermediate child, which exits immediately, retrying when a signal interrupts the
    // wait.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  int err = 0;
  ssize_t n;
  do {
    n = read(fds[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(fds[0]);
  // A whole int means the start failed; 0 bytes means execve succeeded.
  if (n == static_cast<ssize_t>(sizeof err)) {
    result.error = ErrorOfExec(err);
    if (!detached) {
      int status = 0;
      // A failed non-detached child is reaped here, as no Process will wait for it.
      waitpid(child, &status, 0);
    }
    return result;
  }
  // With detached, this is the pid of the intermediate child, which has already been reaped.
  result.pid = child;
  return result;
}

struct Prepared {
  std::string host;
  std::vector<std::string> argv;
  std::string host_cwd;
  uint32_t error = 0;
};

Prepared Prepare(std::string_view command_line, std::string_view working_dir) {
  Prepared p;
  std::string_view rest;
  std::string name = ProgramToken(command_line, &rest);
  std::string program = name.empty() ? std::string() : FindProgram(name);
  if (program.empty()) {
    p.error = kErrorFileNotFound;
    return p;
  }
  // FindProgram only returns paths whose mapping succeeded, so this dereference has a value.
  p.host = *ToHostPath(program);
  // argv[0] is the host path of the program; the remaining arguments are split with the Windows
  // quoting rules.
  p.argv.push_back(p.host);
  for (std::string& arg : SplitCommandLine(rest)) p.argv.push_back(std::move(arg));
  // With no working directory given, the program starts in its own folder.
  std::string cwd = working_dir.empty() ? FolderOf(program) : std::string(working_dir);
  if (!cwd.empty()) {
    // A bare drive such as "C:" becomes "C:\" before it is mapped.
    if (cwd.size() == 2 && cwd[1] == ':') cwd += "\\";
    auto host_cwd = ToHostPath(cwd);
    struct stat st;
    if (!host_cwd || stat(host_cwd->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      p.error = kErrorDirectory;
      return p;
    }
    p.host_cwd = *host_cwd;
  }
  return p;
}

// Starts detached, returning 0 or a Win32 error; no handle to the program remains.
uint32_t Run(std::string_view command_line, std::string_view working_dir) {
  Prepared p = Prepare(command_line, working_dir);
  if (p.error) return p.error;
  Spawned s = Spawn(p.host, p.argv, p.host_cwd, /*detached=*/true);
  return s.error;
}

// The unnamed value of an HKEY_CLASSES_ROOT key as text; "" when the key or value is missing or
// not a string.
std::string DefaultValue(std::string_view key_path) {
  RegKey key;
  if (RegOpenKey(RootKey(RegRoot::kClassesRoot), key_path, kKeyQueryValue, &key) != 0) return {};
  RegValue value;
  std::string text;
  if (RegQueryValue(key, "", &value) != 0 || !RegValueAsString(value, &text)) return {};
  return text;
}

// Replaces %1 / %L with the file and %* with the parameters; a command
// without a placeholder gets the quoted file appended.
std::string ExpandCommand(const std::string& command, std::string_view file,
                          std::string_view parameters) {
  std::string out;
  bool placed = false;
  for (size_t i = 0; i < command.size(); ++i) {
    // A lone trailing % and any other %x are copied as they are; %* alone does not count as
    // placing the file.
    if (command[i] == '%' && i + 1 < command.size()) {
      char c = command[i + 1];
      if (c == '1' || c == 'l' || c == 'L') {
        out += file;
        placed = true;
        ++i;
        continue;
      }
      if (c == '*') {
        out += parameters;
        ++i;
        continue;
      }
    }
    out += command[i];
  }
  // For example, a command of viewer.exe with file a.txt becomes: viewer.exe "a.txt".
  if (!placed) out += " \"" + std::string(file) + "\"";
  return out;
}

// Success becomes kShellExecuteOk; error values up to 32 pass through, and any larger one is
// reported as having no association.
uint32_t AsShellResult(uint32_t error) {
  if (error == 0) return kShellExecuteOk;
  if (error == kErrorFileNotFound || error == kErrorPathNotFound || error == kErrorAccessDenied)
    return error;
  return error <= 32 ? error : kSeErrNoAssociation;
}

}  // namespace

// --- Shell links ---------------------------------------------------------------

bool WriteShellLink(std::string_view link_path, const ShellLink& link) {
  // Each field becomes one line of the file, so a field containing CR or LF is refused.
  for (const std::string* field :
       {&link.target, &link.arguments, &link.working_dir, &link.description, &link.icon_path}) {
    if (field->find_first_of("\r\n") != std::string::npos) {
      SetLastError(kErrorInvalidParameter);
      return false;
    }
  }
  std::ostringstream text;
  text << kLinkMagic << "\r\n"
       << "Target=" << link.target << "\r\n"
       << "Arguments=" << link.arguments << "\r\n"
       << "WorkingDirectory=" << link.working_dir << "\r\n"
       << "Description=" << link.description << "\r\n"
       << "IconLocation=" << link.icon_path << "," << link.icon_index << "\r\n";
  // Replaced whole, so a reader never sees half a link file.
  auto file = FileReplacement::Begin(link_path);
  const std::string bytes = text.str();
  return file && file->Write(bytes.data(), bytes.size()) && file->Commit();
}

bool ReadShellLink(std::string_view link_path, ShellLink* out) {
  auto host = ToHostPath(link_path);
  if (!host) {
    SetLastError(kErrorFileNotFound);
    return false;
  }
  std::ifstream in(*host, std::ios::binary);
  if (!in) {
    SetLastError(kErrorFileNotFound);
    return false;
  }
  std::string line;
  auto next_line = [&]() -> bool {
    if (!std::getline(in, line)) return false;
    // Lines are written with CRLF; the CR is stripped so values and the magic line compare
    // cleanly.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  if (!next_line() || line != kLinkMagic) {
    SetLastError(kErrorInvalidData);
    return false;
  }
  ShellLink link;
  while (next_line()) {
    size_t eq = line.find('=');
    // Lines without '=' and unknown keys are skipped; key names are matched without regard to
    // case.
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    if (EqualNoCaseAscii(key, "Target")) {
      link.target = value;
    } else if (EqualNoCaseAscii(key, "Arguments")) {
      link.arguments = value;
    } else if (EqualNoCaseAscii(key, "WorkingDirectory")) {
      link.working_dir = value;
    } else if (EqualNoCaseAscii(key, "Description")) {
      link.description = value;
    } else if (EqualNoCaseAscii(key, "IconLocation")) {
      // Splits at the last comma: "a,b.ico,3" gives path "a,b.ico" and index 3; with no comma the
      // whole value is the path and the index is 0.
      size_t comma = value.rfind(',');
      link.icon_path = value.substr(0, comma);
      link.icon_index = comma == std::string::npos ? 0 : std::atoi(value.c_str() + comma + 1);
    }
  }
  *out = std::move(link);
  return true;
}

// --- Command lines ---------------------------------------------------------------

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  // "x \"hi there\" a\\\\\\\"b" yields three arguments: x, hi there, and a\"b, since an odd run of
  // backslashes before a quote gives half of them plus a literal quote.
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < line.size() && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2) {
          arg += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';  // "" inside quotes is a literal quote
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(backslashes, '\\');
        // Backslashes not followed by a quote are kept literally.
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

// --- Starting programs -----------------------------------------------------------

Process::~Process() {
  // A process nobody waited to the end is reaped on a detached thread, because this object is
  // going away.
  if (!ended_ && pid_ != 0) {
    // Nobody waits for it any more; reap it so it leaves no zombie.
    pid_t pid = static_cast<pid_t>(pid_);
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
}

bool Process::Wait(uint32_t timeout_ms) {
  if (ended_) return true;
  // A timeout of 0 gives a single poll.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    int status = 0;
    pid_t r = waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
    if (r == static_cast<pid_t>(pid_)) {
      ended_ = true;
      if (WIFEXITED(status)) {
        exit_code_ = static_cast<uint32_t>(WEXITSTATUS(status));
      } else {
        // Death by a signal sets the high bits plus the signal number, keeping it apart from
        // normal exit codes 0 to 255.
        exit_code_ = 0xC0000000u | static_cast<uint32_t>(WTERMSIG(status));
      }
      return true;
    }
    // Any waitpid error other than EINTR counts as the process having ended, with exit code 1.
    if (r < 0 && errno != EINTR) {
      ended_ = true;
      exit_code_ = 1;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Polls every 5 ms, because waitpid has no timeout.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

uint32_t Process::ExitCode() {
  // Polls once, so a running process reports the exit code it holds at that moment.
  Wait(0);
  return exit_code_;
}

std::unique_ptr<Process> StartProcess(std::string_view command_line, std::string_view working_dir,
                                      int show) {
  Prepared p = Prepare(command_line, working_dir);
  if (p.error) {
    SetLastError(p.error);
    return nullptr;
  }
  Spawned s = Spawn(p.host, p.argv, p.host_cwd, /*detached=*/false);
  if (s.error) {
    SetLastError(s.error);
    return nullptr;
  }
  std::unique_ptr<Process> process(new Process());
  // The handle keeps the child's pid; Wait and the destructor reap it.
  process->pid_ = static_cast<uint32_t>(s.pid);
  return process;
}

uint32_t WinExec(std::string_view command_line, int show) {
  uint32_t error = Run(command_line, {});
  // Success gives 33, and a failure gives the Win32 error code itself.
  return error == 0 ? 33 : error;
}

// --- Open ------------------------------------------------------------------------

uint32_t ShellExecute(std::string_view verb, std::string_view file, std::string_view parameters,
                      std::string_view directory, int show) {
  std::string path(file);
  // A file name without folder parts is joined to directory, adding a backslash when needed.
  if (!HasFolder(path) && !directory.empty()) {
    path = std::string(directory);
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    path += file;
  }
  const uint32_t attributes = GetFileAttributes(path);
  // A missing file yields the mapped last error, for example file not found.
  if (attributes == kInvalidFileAttributes) return AsShellResult(GetLastError());
  std::string verb_name = verb.empty() ? std::string("open") : std::string(verb);
  // Folders accept only "open" and "explore", and both are passed to explorer.exe.
  if (attributes & kAttrDirectory) {
    if (!EqualNoCaseAscii(verb_name, "open") && !EqualNoCaseAscii(verb_name, "explore"))
      return kSeErrNoAssociation;
    return AsShellResult(
        Run("\"" + WindowsFolder() + "\\explorer.exe\" \"" + path + "\"", directory));
  }
  size_t slash = path.find_last_of("\\/");
  size_t dot = path.rfind('.');
  // The extension includes the dot and only counts after the last separator.
  std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                        ? std::string()
                        : path.substr(dot);
  // Programs run directly, with parameters appended after the quoted path.
  if (EqualNoCaseAscii(ext, ".exe") || EqualNoCaseAscii(ext, ".com")) {
    std::string line = "\"" + path + "\"";
    if (!parameters.empty()) line += " " + std::string(parameters);
    return AsShellResult(Run(line, directory));
  }
  // The extension's default value names a file type, whose shell\verb\command key gives the
  // command line.
  const std::string type = ext.empty() ? std::string() : DefaultValue(ext);
  const std::string command =
      type.empty() ? std::string() : DefaultValue(type + "\\shell\\" + verb_name + "\\command");
  if (!command.empty())
    return AsShellResult(Run(ExpandCommand(command, path, parameters), directory));
  // With no command found, only "open" falls back to explorer.exe, and only when explorer.exe
  // exists.
  const std::string explorer = WindowsFolder() + "\\explorer.exe";
  if (!EqualNoCaseAscii(verb_name, "open") || GetFileAttributes(explorer) == kInvalidFileAttributes)
    return kSeErrNoAssociation;
  return AsShellResult(Run("\"" + explorer + "\" \"" + path + "\"", directory));
}

bool OpenOnHostDesktop(std::string_view windows_path) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A host desktop is assumed only when DISPLAY or WAYLAND_DISPLAY is set and non-empty.
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) return false;
  const std::optional<std::string> host = ToHostPath(windows_path);
  if (!host) return false;
  std::string opener;
  const char* search = std::getenv("PATH");
  std::string_view dirs = search ? search : "/usr/local/bin:/usr/bin:/bin";
  // Takes the first executable xdg-open along PATH, or along a default list when PATH is unset.
  while (opener.empty() && !dirs.empty()) {
    const size_t colon = dirs.find(':');
    const std::string candidate = std::string(dirs.substr(0, colon)) + "/xdg-open";
    if (access(candidate.c_str(), X_OK) == 0) opener = candidate;
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
  }
  if (opener.empty()) return false;
  // Runs detached, so a success means the opener started, not that the file was opened.
  return Spawn(opener, {opener, *host}, {}, /*detached=*/true).error == 0;
}

}  // namespace kst::platform
