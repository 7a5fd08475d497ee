/*
 * Forks one child per body before waiting on any, so the bodies run side by side, then reaps the
 * children in order.
 */
#include "tests/support/child_processes.h"

#include <sys/wait.h>
#include <unistd.h>

namespace kst::testing {

std::vector<int> RunChildren(const std::vector<std::function<bool()>>& bodies) {
  std::vector<pid_t> pids;
  for (const auto& body : bodies) {
    pid_t pid = fork();
    if (pid == 0) _exit(body() ? 0 : 1);
    pids.push_back(pid);
  }
  std::vector<int> codes;
  for (pid_t pid : pids) {
    int status = 0;
    // A failed fork or wait still yields an entry (-1), so the result keeps one code per body.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
      codes.push_back(-1);
      continue;
    }
    codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  return codes;
}

}  // namespace kst::testing
