// Processes port: this process's module path and a process snapshot.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kst::platform {

// Windows path of the running executable (GetModuleFileName(NULL)); host
// paths outside mapped drives appear under Z:. Empty on failure.
std::string OwnModulePath();

// Windows path of the shared library or executable that contains `address`
// (GetModuleFileName of a DLL's own module). Empty on failure.
std::string ModulePathOf(const void* address);

struct ProcessEntry {
  uint32_t pid = 0;
  std::string exe_name;     // file name only, e.g. "KstApp.exe"
  std::string module_path;  // Windows path of the main module, "" when unreadable
};

// Toolhelp snapshot of the processes of the host that this user can see,
// less those started for another machine prefix.
std::vector<ProcessEntry> ProcessSnapshot();

uint32_t CurrentProcessId();
// GetCurrentThreadId: unique among the running threads of the host.
uint32_t CurrentThreadId();

// TerminateProcess on a process id; sets last error (5 when not allowed).
bool TerminateProcess(uint32_t pid, uint32_t exit_code);

// Access rights of OpenProcess.
inline constexpr uint32_t kProcessTerminate = 0x0001;
inline constexpr uint32_t kProcessVmRead = 0x0010;
inline constexpr uint32_t kProcessQueryInformation = 0x0400;
inline constexpr uint32_t kProcessSynchronize = 0x00100000;
inline constexpr uint32_t kProcessAllAccess = 0x001F0FFF;

// GetModuleFileNameEx of a process that has ended or has no module.
inline constexpr uint32_t kErrorPartialCopy = 299;

// An open process (OpenProcess). The handle keeps naming the process it was
// opened on: once that process has ended, a new process that got the same id
// is out of its reach. Closed by the destructor.
class ProcessHandle {
 public:
  // Fails with 87 for id 0 or an id that no process has, and with 5 for a
  // process of another user of the host, a process without a program file
  // (the system's own) or, when terminating is asked for, the first process
  // of the system.
  static std::unique_ptr<ProcessHandle> Open(uint32_t access, uint32_t pid);
  ~ProcessHandle();
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  uint32_t id() const { return pid_; }
  // GetModuleFileNameEx(process, NULL): the main module as a Windows path.
  // Needs query and read access (5); "" with 299 once the process has ended.
  std::string MainModulePath();
  // TerminateProcess: needs kProcessTerminate (5); 5 as well when the
  // process has already ended.
  bool Terminate(uint32_t exit_code);
  // WaitForSingleObject: true once the process has ended, false when
  // `timeout_ms` passed first.
  bool WaitForExit(uint32_t timeout_ms);

 private:
  ProcessHandle(uint32_t pid, uint32_t access, intptr_t host) : pid_(pid), access_(access), host_(host) {}
  bool Alive() const;

  uint32_t pid_;
  uint32_t access_;
  intptr_t host_;  // the host's handle on this very process; -1 where there is none
};

}  // namespace kst::platform
