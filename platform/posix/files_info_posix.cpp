// Sizes and times of files (GetFileAttributesEx, SetFileTime).
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/files.h"
#include "platform/posix/files_host.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

// FileTime counts 100-nanosecond ticks, so ten million make one second; ToTimespec uses this to
// take the part past the last whole second.
constexpr int64_t kTicksPerSecond = 10'000'000;

// Whole seconds go through FileTimeFromUnix and the nanoseconds, divided by 100, are added as
// ticks; when the whole-second value comes back as 0 the result stays 0 and the nanoseconds are
// dropped.
FileTime FromTimespec(const struct timespec& ts) {
  FileTime whole = FileTimeFromUnix(ts.tv_sec);
  return whole == 0 ? 0 : whole + static_cast<FileTime>(ts.tv_nsec / 100);
}

// Reverses FromTimespec: seconds come from UnixFromFileTime, and the ticks past the last whole
// second, times 100, become nanoseconds; e.g. a remainder of 5,000,000 ticks gives 500,000,000 ns.
struct timespec ToTimespec(FileTime ft) {
  int64_t sec = UnixFromFileTime(ft);
  struct timespec ts {};
  ts.tv_sec = static_cast<time_t>(sec);
  ts.tv_nsec = static_cast<long>((ft % kTicksPerSecond) * 100);
  return ts;
}

}  // namespace

namespace files_host {

// Last access and last write come straight from stat; creation comes from statx's birth time only
// when the host reports STATX_BTIME in the returned mask.
HostTimes TimesOf(const std::string& host, const struct stat& st) {
  HostTimes times;
  times.last_access = FromTimespec(st.st_atim);
  times.last_write = FromTimespec(st.st_mtim);
  // Without a birth time, the older of the change and write times is the
  // closest the host knows.
  struct statx stx {};
  // Flags 0 make statx follow a final symlink as stat does; a call that succeeds but leaves
  // STATX_BTIME out of stx_mask falls to the estimate below.
  if (statx(AT_FDCWD, host.c_str(), 0, STATX_BTIME, &stx) == 0 && (stx.stx_mask & STATX_BTIME)) {
    times.creation = FromTimespec({stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec});
  } else {
    times.creation = std::min(times.last_write, FromTimespec(st.st_ctim));
  }
  return times;
}

}  // namespace files_host

bool GetFileInfo(std::string_view path, FileInfo* out) {
  files_host::HostFile file;
  if (!files_host::Resolve(path, &file)) return false;
  if (!file.exists) return files_host::Fail(file.MissingError());
  const struct stat& st = file.st;
  FileInfo info;
  info.attributes = files_host::AttributesOf(file.host, st);
  // Folders report size 0 whatever st_size the host gives them.
  info.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  files_host::HostTimes times = files_host::TimesOf(file.host, st);
  info.creation_time = times.creation;
  info.last_access_time = times.last_access;
  info.last_write_time = times.last_write;
  *out = info;
  return true;
}

bool SetFileTimes(std::string_view path, std::optional<FileTime> last_access,
                  std::optional<FileTime> last_write) {
  files_host::HostFile file;
  if (!files_host::Resolve(path, &file)) return false;
  if (!file.exists) return files_host::Fail(file.MissingError());
  struct timespec times[2];
  // times[0] is the access time and times[1] the write time, the order utimensat expects.
  times[0] = last_access ? ToTimespec(*last_access) : timespec{0, UTIME_OMIT};
  times[1] = last_write ? ToTimespec(*last_write) : timespec{0, UTIME_OMIT};
  // A UTIME_OMIT entry leaves that time as it is, so passing only last_write keeps the access
  // time; flags 0 follow a final symlink.
  if (utimensat(AT_FDCWD, file.host.c_str(), times, 0) != 0) return files_host::FailErrno(errno);
  return true;
}

}  // namespace kst::platform
