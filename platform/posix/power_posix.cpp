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
#include "platform/win_error.h"

namespace kst::platform {
namespace {

// Set once this process has enabled the shutdown privilege.
std::atomic<bool> shutdown_privilege{false};

std::string RequestPath() { return PrefixDir() + "/run/power-request"; }

bool Record(const char* word) {
  const std::string run = PrefixDir() + "/run";
  if (mkdir(run.c_str(), 0755) != 0 && errno != EEXIST) {
    SetLastError(Win32ErrorFromErrno(errno));
    return false;
  }
  // Written beside and renamed, so a reader never sees half a word.
  const std::string path = RequestPath();
  const std::string tmp = path + ".tmp." + std::to_string(getpid());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    SetLastError(Win32ErrorFromErrno(errno));
    return false;
  }
  bool ok = std::fprintf(f, "%s\n", word) > 0;
  ok = (std::fflush(f) == 0) && ok;
  ok = (fsync(fileno(f)) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool EnableShutdownPrivilege() {
  shutdown_privilege = true;
  return true;
}

bool RequestRestart() {
  if (IsNt() && !shutdown_privilege) {
    SetLastError(kErrorPrivilegeNotHeld);
    return false;
  }
  return Record("restart");
}

bool RequestLogoff() { return Record("logoff"); }

PowerRequest PendingPowerRequest() {
  std::ifstream in(RequestPath());
  std::string word;
  if (!(in >> word)) return PowerRequest::kNone;
  if (word == "restart") return PowerRequest::kRestart;
  if (word == "logoff") return PowerRequest::kLogoff;
  return PowerRequest::kNone;
}

void ClearPowerRequest() { std::remove(RequestPath().c_str()); }

}  // namespace kst::platform
