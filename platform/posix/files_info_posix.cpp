// Sizes and times of files (GetFileAttributesEx, SetFileTime).
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/posix/files_host.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;

FileTime FromTimespec(int64_t sec, int64_t nsec) {
  FileTime whole = FileTimeFromUnix(sec);
  return whole == 0 ? 0 : whole + static_cast<FileTime>(nsec / 100);
}

struct timespec ToTimespec(FileTime ft) {
  int64_t sec = UnixFromFileTime(ft);
  struct timespec ts{};
  ts.tv_sec = static_cast<time_t>(sec);
  ts.tv_nsec = static_cast<long>((ft % kTicksPerSecond) * 100);
  return ts;
}

}  // namespace

bool GetFileInfo(std::string_view path, FileInfo* out) {
  files_host::HostFile file;
  if (!files_host::Resolve(path, &file)) return false;
  if (!file.exists) return files_host::Fail(file.MissingError());
  const struct stat& st = file.st;
  FileInfo info;
  info.attributes = files_host::AttributesOf(file.host, st);
  info.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  info.last_access_time = FromTimespec(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  info.last_write_time = FromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  // The birth time where the file system keeps one; else the older of the
  // change and write times, the closest the host knows.
  struct statx stx{};
  if (statx(AT_FDCWD, file.host.c_str(), 0, STATX_BTIME, &stx) == 0 && (stx.stx_mask & STATX_BTIME)) {
    info.creation_time = FromTimespec(stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec);
  } else {
    info.creation_time = std::min(info.last_write_time, FromTimespec(st.st_ctim.tv_sec, st.st_ctim.tv_nsec));
  }
  *out = info;
  return true;
}

bool SetFileTimes(std::string_view path, std::optional<FileTime> last_access,
                  std::optional<FileTime> last_write) {
  files_host::HostFile file;
  if (!files_host::Resolve(path, &file)) return false;
  if (!file.exists) return files_host::Fail(file.MissingError());
  struct timespec times[2];
  times[0] = last_access ? ToTimespec(*last_access) : timespec{0, UTIME_OMIT};
  times[1] = last_write ? ToTimespec(*last_write) : timespec{0, UTIME_OMIT};
  if (utimensat(AT_FDCWD, file.host.c_str(), times, 0) != 0) return files_host::FailErrno(errno);
  return true;
}

}  // namespace kst::platform
