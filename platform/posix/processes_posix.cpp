// Processes as /proc shows them; executables keep their Windows names on
// disk, so a file name from /proc is the name a Toolhelp snapshot reports.
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/processes.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

std::optional<std::string> ReadLink(const std::string& path) {
  char buf[4096];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  if (n <= 0 || n == static_cast<ssize_t>(sizeof buf)) return std::nullopt;
  std::string target(buf, static_cast<size_t>(n));
  // The kernel marks an executable replaced or removed since it started.
  constexpr std::string_view kDeleted = " (deleted)";
  if (target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
  return target;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Name from /proc/<pid>/stat, the "(comm)" field: what is left when the
// executable link of another user's process cannot be read.
std::string CommandName(const std::string& pid_dir) {
  std::ifstream in(pid_dir + "/stat");
  std::string stat;
  std::getline(in, stat);
  size_t open = stat.find('(');
  size_t close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return "";
  return stat.substr(open + 1, close - open - 1);
}

// A program started for another machine prefix runs on that machine, not
// this one; without this, parallel machines would see each other's threats.
bool OnAnotherMachine(const std::string& pid_dir, const std::string& own_prefix) {
  std::ifstream in(pid_dir + "/environ", std::ios::binary);
  constexpr std::string_view kVariable = "KESTREL_PREFIX=";
  for (std::string entry; std::getline(in, entry, '\0');) {
    if (!entry.starts_with(kVariable)) continue;
    std::string prefix = entry.substr(kVariable.size());
    if (prefix == own_prefix) return false;
    char* real = realpath(prefix.c_str(), nullptr);
    if (!real) return true;
    const bool other = own_prefix != real;
    std::free(real);
    return other;
  }
  return false;
}

std::string CanonicalPrefix() {
  const std::string prefix = PrefixDir();
  char* real = realpath(prefix.c_str(), nullptr);
  if (!real) return prefix;
  std::string out = real;
  std::free(real);
  return out;
}

}  // namespace

std::string OwnModulePath() {
  std::optional<std::string> exe = ReadLink("/proc/self/exe");
  return exe ? ToWindowsPath(*exe) : "";
}

std::string ModulePathOf(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)) {
    SetLastError(kErrorInvalidParameter);
    return "";
  }
  // The main program's link map has an empty name.
  if (!map || !map->l_name || !*map->l_name) return OwnModulePath();
  char* real = realpath(map->l_name, nullptr);
  if (!real)
    return map->l_name[0] == '/' ? ToWindowsPath(map->l_name) : "";  // the vDSO has no file
  std::string path = ToWindowsPath(real);
  std::free(real);
  return path;
}

std::vector<ProcessEntry> ProcessSnapshot() {
  std::vector<ProcessEntry> out;
  const std::string own_prefix = CanonicalPrefix();
  DIR* proc = opendir("/proc");
  if (!proc) {
    SetLastError(Win32ErrorFromErrno(errno));
    return out;
  }
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    unsigned long pid = std::strtoul(entry->d_name, &end, 10);
    if (*end || end == entry->d_name || pid == 0 || pid > 0xFFFFFFFFul) continue;
    const std::string dir = std::string("/proc/") + entry->d_name;
    if (OnAnotherMachine(dir, own_prefix)) continue;
    ProcessEntry process;
    process.pid = static_cast<uint32_t>(pid);
    if (std::optional<std::string> exe = ReadLink(dir + "/exe")) {
      process.exe_name = BaseName(*exe);
      process.module_path = ToWindowsPath(*exe);
    } else {
      process.exe_name = CommandName(dir);
      if (process.exe_name.empty()) continue;  // ended while we looked
    }
    out.push_back(std::move(process));
  }
  closedir(proc);
  return out;
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

uint32_t CurrentThreadId() { return static_cast<uint32_t>(gettid()); }

bool TerminateProcess(uint32_t pid, uint32_t exit_code) {
  // 0 and ids that turn negative as pid_t would name process groups or every
  // process of the user, never one process.
  if (pid == 0 || pid > static_cast<uint32_t>(INT32_MAX)) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  if (pid == CurrentProcessId()) _exit(static_cast<int>(exit_code & 0xFF));
  // The host cannot hand `exit_code` to another process; SIGKILL ends it as
  // unconditionally as TerminateProcess does.
  if (kill(static_cast<pid_t>(pid), SIGKILL) == 0) return true;
  SetLastError(errno == ESRCH ? kErrorInvalidParameter : Win32ErrorFromErrno(errno));
  return false;
}

}  // namespace kst::platform
