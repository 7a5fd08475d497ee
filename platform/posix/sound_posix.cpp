/*
 * Appends one line per MessageBeep call to run/sounds.txt under the prefix, giving the type as
 * eight hex digits. It returns false when the run folder or the file cannot be made, or when the
 * write is short.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/machine.h"
#include "platform/posix/run_files.h"
#include "platform/sound.h"

namespace kst::platform {

std::string SoundRecordPath() { return PrefixDir() + "/run/sounds.txt"; }

bool MessageBeep(uint32_t type) {
  if (!EnsureRunFolder()) return false;
  char line[32];
  const int length = std::snprintf(line, sizeof line, "MessageBeep 0x%08X\n", type);
  // O_APPEND keeps the lines of several processes whole.
  const int fd = open(SoundRecordPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = write(fd, line, static_cast<size_t>(length)) == length;
  close(fd);
  return ok;
}

}  // namespace kst::platform
