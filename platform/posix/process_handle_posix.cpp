// Open processes on pidfds: a pidfd names one process for its whole life, so
// a handle never reaches a process that later got the same id.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/files.h"
#include "platform/processes.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

int PidfdSignal(int fd, int sig) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0));
}

std::string ProcDir(uint32_t pid) { return "/proc/" + std::to_string(pid); }

bool ReadExeLink(uint32_t pid, std::string* out) {
  char buf[PATH_MAX];
  const ssize_t n = readlink((ProcDir(pid) + "/exe").c_str(), buf, sizeof buf);
  if (n <= 0 || n == static_cast<ssize_t>(sizeof buf)) return false;
  out->assign(buf, static_cast<size_t>(n));
  // The kernel marks a program file that was replaced or removed since.
  constexpr std::string_view kDeleted = " (deleted)";
  if (out->ends_with(kDeleted)) out->resize(out->size() - kDeleted.size());
  return true;
}

bool Fail(uint32_t code) {
  SetLastError(code);
  return false;
}

}  // namespace

std::unique_ptr<ProcessHandle> ProcessHandle::Open(uint32_t access, uint32_t pid) {
  if (pid == 0 || pid > static_cast<uint32_t>(INT32_MAX)) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  const int fd = PidfdOpen(static_cast<pid_t>(pid));
  if (fd < 0 && errno != ENOSYS) {
    SetLastError(errno == ESRCH ? kErrorInvalidParameter : Win32ErrorFromErrno(errno));
    return nullptr;
  }
  std::unique_ptr<ProcessHandle> process(new ProcessHandle(pid, access, fd));
  // /proc/<pid> belongs to the process's user. The product never enables the
  // debug privilege, so processes of other users stay closed to it, as do
  // the system's own, which have no program file.
  struct stat st {};
  std::string exe;
  if (stat(ProcDir(pid).c_str(), &st) != 0) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  const bool denied = st.st_uid != geteuid() || !ReadExeLink(pid, &exe) ||
                      (pid == 1 && (access & kProcessTerminate));
  // What /proc said is about this process only while it still runs.
  if (!process->Alive()) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  if (denied) {
    SetLastError(kErrorAccessDenied);
    return nullptr;
  }
  return process;
}

ProcessHandle::~ProcessHandle() {
  if (host_ >= 0) close(static_cast<int>(host_));
}

bool ProcessHandle::Alive() const {
  if (host_ >= 0) return PidfdSignal(static_cast<int>(host_), 0) == 0 || errno == EPERM;
  return kill(static_cast<pid_t>(pid_), 0) == 0 || errno == EPERM;
}

std::string ProcessHandle::MainModulePath() {
  const uint32_t needed = kProcessQueryInformation | kProcessVmRead;
  if ((access_ & needed) != needed) {
    Fail(kErrorAccessDenied);
    return "";
  }
  std::string exe;
  // Read first, then make sure the id still named our process meanwhile.
  if (!ReadExeLink(pid_, &exe) || !Alive()) {
    Fail(kErrorPartialCopy);
    return "";
  }
  return ToWindowsPath(exe);
}

bool ProcessHandle::Terminate(uint32_t exit_code) {
  if (!(access_ & kProcessTerminate)) return Fail(kErrorAccessDenied);
  if (pid_ == CurrentProcessId()) _exit(static_cast<int>(exit_code & 0xFF));
  // The host cannot hand `exit_code` to another process; SIGKILL ends it as
  // unconditionally as TerminateProcess does.
  const int rc = host_ >= 0 ? PidfdSignal(static_cast<int>(host_), SIGKILL)
                            : kill(static_cast<pid_t>(pid_), SIGKILL);
  if (rc == 0) return true;
  return Fail(errno == ESRCH ? kErrorAccessDenied : Win32ErrorFromErrno(errno));
}

bool ProcessHandle::WaitForExit(uint32_t timeout_ms) {
  if (host_ < 0) {
    // Without pidfds: look every 10 ms.
    for (uint32_t waited = 0;; waited += 10) {
      if (!Alive()) return true;
      if (waited >= timeout_ms) return false;
      usleep(10'000);
    }
  }
  pollfd poll_fd{static_cast<int>(host_), POLLIN, 0};
  const int timeout = timeout_ms > static_cast<uint32_t>(INT_MAX) ? -1 : static_cast<int>(timeout_ms);
  int rc = 0;
  do {
    rc = poll(&poll_fd, 1, timeout);
  } while (rc < 0 && errno == EINTR);
  return rc > 0;
}

}  // namespace kst::platform
