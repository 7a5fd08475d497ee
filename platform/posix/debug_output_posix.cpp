#include <fcntl.h>
#include <unistd.h>

#include "platform/debug_output.h"
#include "platform/machine.h"
#include "platform/posix/run_files.h"
#include "platform/win_error.h"

namespace kst::platform {

std::string DebugOutputPath() { return PrefixDir() + "/run/debug-output.txt"; }

void OutputDebugString(std::string_view text) {
  const uint32_t saved = GetLastError();  // callers log their own error afterwards
  if (EnsureRunFolder()) {
    // O_APPEND keeps lines of several processes whole.
    int fd = open(DebugOutputPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ssize_t ignored = write(fd, text.data(), text.size());
      (void)ignored;
      close(fd);
    }
  }
  SetLastError(saved);
}

}  // namespace kst::platform
