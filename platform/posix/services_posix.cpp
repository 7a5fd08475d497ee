// Services as processes of the prefix. A running service is a file
// run/service-<NAME> holding the identity (pid and start time) of the process
// this port started; the file run/servicelock-<NAME> serialises starts and
// stops from every process.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/posix/host_process.h"
#include "platform/posix/run_files.h"
#include "platform/service_records.h"
#include "platform/services.h"
#include "platform/win_error.h"
#include "platform/posix/files_host.h"

// The process environment, copied into the service's environment by Launch.
extern char** environ;

namespace kst::platform {
namespace {

namespace records = service_records;

// How long a service may take to report that it serves, and to end once asked.
constexpr auto kStartTimeout = std::chrono::seconds(10);
// After SIGTERM a service gets this long before SIGKILL; StopProcess then grants the same period
// again after each kill.
constexpr auto kStopGrace = std::chrono::seconds(5);

std::string UpperName(std::string_view name) {
  std::string upper(name);
  // Upper-casing makes names that differ only in ASCII case share the same state and lock files.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

std::string StatePath(std::string_view name) { return RunObjectPath("service", UpperName(name)); }

// An exclusive lock over one service's start and stop, across processes.
class ServiceLock {
 public:
  explicit ServiceLock(std::string_view name) {
    // When the folder or file cannot be made, fd_ stays -1 and the object holds no lock.
    if (!EnsureRunFolder()) return;
    fd_ = open(RunObjectPath("servicelock", UpperName(name)).c_str(),
               O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      // The lock is retried after an interrupting signal. It is released when the descriptor is
      // closed in the destructor.
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~ServiceLock() {
    if (fd_ >= 0) close(fd_);
  }

 private:
  int fd_ = -1;
};

std::string ReadSmallFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char buf[128];
  // A single read of at most 127 bytes is made. An open failure, a read error and an empty file
  // all give "".
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

// The live process of a running service; a record left by a process that
// ended (also by a crash) is removed.
pid_t RunningPid(std::string_view name) {
  const std::string path = StatePath(name);
  std::string identity = ReadSmallFile(path);
  if (identity.empty()) return 0;
  // The identity holds the start time as well as the pid, so a later process that reuses the pid
  // is not taken for the service.
  pid_t pid = host_process::LivePid(identity);
  if (pid == 0) unlink(path.c_str());
  return pid;
}

bool Fail(uint32_t code) {
  // Returning false allows "return Fail(code), 0;" to give a 0 or null result through the comma
  // operator.
  SetLastError(code);
  return false;
}

// ImagePath forms: a Windows path, "\??\C:\..." or "system32\drivers\x.sys"
// (relative to the Windows folder).
std::string ImageWindowsPath(const std::string& image) {
  std::string path = image;
  if (path.size() > 4 && path.compare(0, 4, "\\??\\") == 0) path.erase(0, 4);
  bool absolute = path.size() >= 2 && path[1] == ':';
  // Without a drive letter the path is taken under the Windows folder. For example,
  // "system32\drivers\x.sys" becomes WindowsFolder() + "\system32\drivers\x.sys".
  if (!absolute) path = WindowsFolder() + "\\" + path;
  return path;
}

// Starts `host` detached (its own session, reparented to init) with
// stdout/stderr appended to `log`. Returns its pid, or 0 with last error.
pid_t Launch(const std::string& host, const std::string& log) {
  // The service writes one byte to ready once it serves. info carries the grandchild's pid from
  // the middle process and, only on exec failure, errno from the grandchild.
  int ready[2];
  int info[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return Fail(Win32ErrorFromErrno(errno)), 0;
  if (pipe2(info, O_CLOEXEC) != 0) {
    close(ready[0]);
    close(ready[1]);
    return Fail(Win32ErrorFromErrno(errno)), 0;
  }
  // Everything the children need is built before the fork.
  std::vector<std::string> env_strings;
  // Any inherited KESTREL_PREFIX or ready-fd setting is dropped, then set to this prefix and this
  // launch's pipe.
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, "KESTREL_PREFIX=", 15) != 0 &&
        std::strncmp(*e, kServiceReadyFdVariable, std::strlen(kServiceReadyFdVariable)) != 0)
      env_strings.emplace_back(*e);
  }
  env_strings.push_back("KESTREL_PREFIX=" + PrefixDir());
  env_strings.push_back(std::string(kServiceReadyFdVariable) + "=" + std::to_string(ready[1]));
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string arg0 = host;
  char* argv[] = {arg0.data(), nullptr};

  pid_t child = fork();
  if (child < 0) {
    uint32_t err = Win32ErrorFromErrno(errno);
    for (int fd : {ready[0], ready[1], info[0], info[1]}) close(fd);
    return Fail(err), 0;
  }
  if (child == 0) {
    // The middle process starts a new session, forks, and exits, so the service is reparented to
    // init and its exit needs no wait from here.
    setsid();
    pid_t grandchild = fork();
    if (grandchild != 0) {
      int32_t id = grandchild;
      (void)!write(info[1], &id, sizeof id);
      // A failed fork sends a negative id and exit status 1, which the parent reports as
      // kErrorGenFailure.
      _exit(grandchild < 0 ? 1 : 0);
    }
    int null_fd = open("/dev/null", O_RDONLY);
    int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (null_fd >= 0) dup2(null_fd, 0);
    if (log_fd >= 0) {
      dup2(log_fd, 1);
      dup2(log_fd, 2);
    }
    // Only ready[1] is made to survive execve. info[1] keeps O_CLOEXEC, so a successful exec
    // closes it.
    fcntl(ready[1], F_SETFD, 0);
    execve(host.c_str(), argv, envp.data());
    int32_t err = errno;
    (void)!write(info[1], &err, sizeof err);
    _exit(127);
  }
  // The parent's write ends are closed so that the reads below see end of file once both children
  // have closed theirs.
  close(ready[1]);
  close(info[1]);
  int status = 0;
  // Reaping the middle process keeps it from lingering as a zombie.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int32_t pid = 0;
  int32_t exec_error = 0;
  bool have_pid = read(info[0], &pid, sizeof pid) == sizeof pid && pid > 0;
  // This read waits until the exec either succeeds (end of file, 0 bytes) or fails (errno
  // arrives).
  bool exec_failed = have_pid && read(info[0], &exec_error, sizeof exec_error) == sizeof exec_error;
  close(info[0]);
  if (!have_pid || exec_failed) {
    close(ready[0]);
    return Fail(exec_failed ? Win32ErrorFromErrno(exec_error) : kErrorGenFailure), 0;
  }
  pollfd p{ready[0], POLLIN, 0};
  int n;
  do {
    // An interrupted poll starts over with the full timeout.
    n = poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kStartTimeout).count()));
  } while (n < 0 && errno == EINTR);
  char byte = 0;
  // The service exiting before it reports closes ready[1], so poll returns but read gets 0 bytes,
  // and the result is kErrorGenFailure.
  bool ok = n > 0 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  if (!ok) {
    // Ours, started a moment ago: it either ended already or hangs.
    if (n == 0) kill(pid, SIGKILL);
    return Fail(n == 0 ? kErrorServiceRequestTimeout : kErrorGenFailure), 0;
  }
  return pid;
}

bool StopProcess(std::string_view name, pid_t pid) {
  // The identity is taken before signalling so the loop waits for this process and not a later one
  // with the same pid.
  const std::string identity = host_process::Identity(pid);
  kill(pid, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + kStopGrace;
  // There is no overall limit: after each grace period the process is sent SIGKILL again, and the
  // loop polls every 10 ms until the process is gone.
  while (host_process::LivePid(identity) != 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      deadline = std::chrono::steady_clock::now() + kStopGrace;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  unlink(StatePath(name).c_str());
  return true;
}

// After a stop: a record marked for deletion goes now.
void FinishStop(std::string_view name) {
  std::optional<records::Record> record = records::Read(name);
  // Remove gets the name as stored in the record, not the case the caller used.
  if (record && record->marked_for_delete) records::Remove(record->config.name);
}

}  // namespace

std::unique_ptr<ServiceManager> ServiceManager::Open(uint32_t access) {
  // Any requested bit in the low 16 other than kScManagerConnect needs the administrator flag.
  if ((access & ~kScManagerConnect & 0xFFFF) != 0 && !IsAdmin()) {
    SetLastError(kErrorAccessDenied);
    return nullptr;
  }
  std::unique_ptr<ServiceManager> manager(new ServiceManager());
  manager->access_ = access;
  return manager;
}

std::unique_ptr<Service> ServiceManager::CreateService(const ServiceConfig& config,
                                                       uint32_t access) {
  if ((access_ & kScManagerCreateService) == 0) return Fail(kErrorAccessDenied), nullptr;
  // A backslash is refused in the name, as well as an empty name or image path.
  if (config.name.empty() || config.name.find('\\') != std::string::npos ||
      config.binary_path.empty())
    return Fail(kErrorInvalidParameter), nullptr;
  if (std::optional<records::Record> existing = records::Read(config.name))
    return Fail(existing->marked_for_delete ? kErrorServiceMarkedForDelete : kErrorServiceExists),
           nullptr;
  if (uint32_t rc = records::Write(config)) return Fail(rc), nullptr;
  std::unique_ptr<Service> service(new Service());
  service->name_ = config.name;
  return service;
}

// The access argument is not checked, and the handle keeps the record's spelling of the name.
std::unique_ptr<Service> ServiceManager::OpenService(std::string_view name, uint32_t access) {
  std::optional<records::Record> record = records::Read(name);
  if (!record) return Fail(kErrorServiceDoesNotExist), nullptr;
  if (record->marked_for_delete) return Fail(kErrorServiceMarkedForDelete), nullptr;
  std::unique_ptr<Service> service(new Service());
  service->name_ = record->config.name;
  return service;
}

std::vector<ServiceManager::Entry> ServiceManager::List() {
  std::vector<Entry> out;
  for (records::Record& record : records::ReadAll()) {
    Entry entry;
    entry.status.type = record.config.type;
    // RunningPid also removes state files left by ended processes while listing.
    if (pid_t pid = RunningPid(record.config.name)) {
      entry.status.current_state = kServiceRunning;
      entry.status.controls_accepted = 1;
      entry.status.pid = static_cast<uint32_t>(pid);
    }
    entry.config = std::move(record.config);
    out.push_back(std::move(entry));
  }
  return out;
}

bool Service::Start() {
  // Everything from the record checks to writing the state file runs under the service's lock, so
  // two starts cannot both see it stopped.
  ServiceLock lock(name_);
  std::optional<records::Record> record = records::Read(name_);
  if (!record) return Fail(kErrorServiceDoesNotExist);
  if (record->marked_for_delete) return Fail(kErrorServiceMarkedForDelete);
  if (record->config.start_type == kServiceDisabled) return Fail(kErrorServiceDisabled);
  if (RunningPid(name_)) return Fail(kErrorServiceAlreadyRunning);
  std::optional<std::string> host = ToHostPath(ImageWindowsPath(record->config.binary_path));
  if (!host) return Fail(kErrorPathNotFound);
  // Only the image's existence is checked here; a failed exec surfaces from Launch.
  if (access(host->c_str(), F_OK) != 0) return Fail(kErrorFileNotFound);
  // EnsureRunFolder has already set the last error.
  if (!EnsureRunFolder()) return false;
  pid_t pid = Launch(*host, ServiceLogPath(name_));
  if (pid == 0) return false;
  const std::string state = StatePath(name_);
  const std::string identity = host_process::Identity(pid);
  if (const uint32_t err = files_host::HostReplacement::WriteWhole(state, identity, false)) {
    // When the state file cannot be written the service would be invisible, so it is stopped
    // before the failure is returned.
    StopProcess(name_, pid);
    return Fail(err);
  }
  return true;
}

bool Service::Control(uint32_t control, ServiceStatus* status) {
  if (control != kServiceControlStop) return Fail(kErrorInvalidServiceControl);
  ServiceLock lock(name_);
  pid_t pid = RunningPid(name_);
  // The status is read before stopping so the service type is known for the stopped status written
  // below.
  if (status) QueryStatus(status);
  if (pid == 0) return Fail(kErrorServiceNotActive);
  StopProcess(name_, pid);
  FinishStop(name_);
  if (status) *status = ServiceStatus{status->type, kServiceStopped, 0, 0};
  return true;
}

bool Service::Delete() {
  ServiceLock lock(name_);
  std::optional<records::Record> record = records::Read(name_);
  if (!record) return Fail(kErrorServiceDoesNotExist);
  if (record->marked_for_delete) return Fail(kErrorServiceMarkedForDelete);
  // A running service is only marked; FinishStop removes the record when a later stop ends it.
  uint32_t rc = RunningPid(name_) ? records::MarkForDelete(name_) : records::Remove(name_);
  return rc == 0 || Fail(rc);
}

bool Service::QueryStatus(ServiceStatus* out) {
  std::optional<records::Record> record = records::Read(name_);
  if (!record) return Fail(kErrorServiceDoesNotExist);
  *out = ServiceStatus{};
  out->type = record->config.type;
  // The state comes only from the live process; a stopped service keeps the zeroed defaults.
  if (pid_t pid = RunningPid(name_)) {
    out->current_state = kServiceRunning;
    out->controls_accepted = 1;
    out->pid = static_cast<uint32_t>(pid);
  }
  return true;
}

// The log file sits next to the state file under the same upper-cased name.
std::string ServiceLogPath(std::string_view name) { return StatePath(name) + ".log"; }

void StopAllServices() {
  for (records::Record& record : records::ReadAll()) {
    // Services are stopped one after another, each under its own lock.
    ServiceLock lock(record.config.name);
    if (pid_t pid = RunningPid(record.config.name)) {
      StopProcess(record.config.name, pid);
      FinishStop(record.config.name);
    }
  }
}

void ReportServiceReady() {
  const char* text = std::getenv(kServiceReadyFdVariable);
  if (!text) return;
  int fd = std::atoi(text);
  // The variable is removed so processes this service starts do not inherit it.
  unsetenv(kServiceReadyFdVariable);
  // A missing or non-numeric value parses to 0; any descriptor up to 2 is ignored, so standard
  // streams are never written or closed.
  if (fd <= 2) return;
  char byte = 1;
  (void)!write(fd, &byte, 1);
  close(fd);
}

}  // namespace kst::platform
