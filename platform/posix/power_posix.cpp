// Power requests recorded as <prefix>/run/power-request.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/machine.h"
#include "platform/power.h"
#include "platform/posix/files_host.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

// Set once this process has enabled the shutdown privilege.
std::atomic<bool> shutdown_privilege{false};

// Rebuilt from PrefixDir() on each call, so it follows UsePrefix.
std::string RequestPath() { return PrefixDir() + "/run/power-request"; }

// An existing run folder is fine. Other errors are mapped from errno and set as the last error.
bool Record(const char* word) {
  const std::string run = PrefixDir() + "/run";
  if (mkdir(run.c_str(), 0755) != 0 && errno != EEXIST) {
    SetLastError(Win32ErrorFromErrno(errno));
    return false;
  }
  // Written beside and renamed, so a reader never sees half a word.
  const uint32_t error =
      files_host::HostReplacement::WriteWhole(RequestPath(), std::string(word) + "\n", true);
  if (error) {
    SetLastError(error);
    return false;
  }
  return true;
}

}  // namespace

// Only records the flag; it cannot fail.
bool EnableShutdownPrivilege() {
  shutdown_privilege = true;
  return true;
}

// On NT versions, a restart needs EnableShutdownPrivilege first; a logoff has no such check.
bool RequestRestart() {
  if (IsNt() && !shutdown_privilege) {
    SetLastError(kErrorPrivilegeNotHeld);
    return false;
  }
  return Record("restart");
}

bool RequestLogoff() { return Record("logoff"); }

// Only the first word counts. A missing file, an unreadable file or an unknown word all give
// kNone.
PowerRequest PendingPowerRequest() {
  std::ifstream in(RequestPath());
  std::string word;
  if (!(in >> word)) return PowerRequest::kNone;
  if (word == "restart") return PowerRequest::kRestart;
  if (word == "logoff") return PowerRequest::kLogoff;
  return PowerRequest::kNone;
}

// The result is ignored, so clearing when nothing is pending is harmless.
void ClearPowerRequest() { std::remove(RequestPath().c_str()); }

}  // namespace kst::platform
