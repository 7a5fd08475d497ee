#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "core/paths.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/win_error.h"

namespace kst::core {

namespace {

constexpr char kLogFolderName[] = "kst_log";
constexpr char kLogFileName[] = "kstapp.log";

// Serialises the append-and-check of one line so that lines of several
// threads neither interleave nor race the size rule.
std::mutex g_log_mutex;

std::string LogFolderPath() { return platform::GetTempPath() + kLogFolderName + "\\"; }

void WriteLine(const std::string& path, const std::string& line) {
  std::FILE* file = platform::OpenStream(path, "ab");
  if (file == nullptr) {
    MakePath(LogFolderPath());
    file = platform::OpenStream(path, "ab");
    if (file == nullptr) return;
  }
  std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);

  platform::FileInfo info;
  if (platform::GetFileInfo(path, &info) && info.size > kLogSizeLimit) platform::DeleteFile(path);
}

}  // namespace

std::string LogFilePath() { return LogFolderPath() + kLogFileName; }

void LogLine(const char* format, ...) {
  // The last error belongs to the caller, who may log it next.
  const uint32_t saved_error = platform::GetLastError();

  char message[kLogMessageLimit];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);

  const std::tm now = platform::LocalTime(platform::CurrentClock().Now());
  char stamp[32];
  std::snprintf(stamp, sizeof(stamp), "\n%02d/%02d/%02d--%02d:%02d:%02d  ", now.tm_mon + 1,
                now.tm_mday, now.tm_year % 100, now.tm_hour, now.tm_min, now.tm_sec);

  {
    std::lock_guard lock(g_log_mutex);
    WriteLine(LogFilePath(), std::string(stamp) + message);
  }
  platform::SetLastError(saved_error);
}

}  // namespace kst::core
