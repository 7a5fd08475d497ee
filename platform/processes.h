// Processes port: this process's module path and a process snapshot.
#pragma once

#include <cstdint>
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

// Toolhelp snapshot of the processes of the host that this user can see.
std::vector<ProcessEntry> ProcessSnapshot();

uint32_t CurrentProcessId();

// TerminateProcess on a process id; sets last error (5 when not allowed).
bool TerminateProcess(uint32_t pid, uint32_t exit_code);

}  // namespace kst::platform
