/*
 * Ties a pid to its process start time so that a reused pid is not mistaken for the process that
 * was recorded. StartTime reads /proc/<pid>/stat, Identity joins pid and start time, and LivePid
 * parses that string back and returns the pid only while the same process still runs.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/posix/host_process.h"

namespace kst::platform::host_process {

uint64_t StartTime(pid_t pid) {
  if (pid <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return 0;
  // The command name may hold blanks and parentheses; fields resume after the last ')'.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  uint64_t start = 0;
  for (int i = 3; fields >> field; ++i) {
    // Field 3 is the process state; zombie and dead processes count as gone.
    if (i == 3 && (field == "Z" || field == "X")) return 0;
    if (i == 22) {
      start = std::strtoull(field.c_str(), nullptr, 10);
      break;
    }
  }
  return start;
}

std::string Identity(pid_t pid) {
  return std::to_string(pid) + " " + std::to_string(StartTime(pid));
}

pid_t LivePid(const std::string& identity) {
  long long pid = 0;
  unsigned long long start = 0;
  if (std::sscanf(identity.c_str(), "%lld %llu", &pid, &start) != 2 || pid <= 0 || start == 0)
    return 0;
  // A missing process gives 0, which never matches because start 0 was already refused.
  return StartTime(static_cast<pid_t>(pid)) == start ? static_cast<pid_t>(pid) : 0;
}

}  // namespace kst::platform::host_process
