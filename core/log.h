// The diagnostic log: kst_log\kstapp.log in the system temporary folder.
//
// Each call appends one line: a line feed, "mm/dd/yy--hh:mm:ss", two spaces
// and the formatted message (callers add further line feeds themselves). The
// file is deleted after the write that takes it past 500,000 bytes, so the
// next line starts a new one. Logging never fails the caller: a line that
// cannot be written is lost. Safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace kst::core {

inline constexpr uint64_t kLogSizeLimit = 500'000;
// Longest message kept; longer ones are cut.
inline constexpr size_t kLogMessageLimit = 4096;

// "%s in %d lines is error[%s]": module name, call-site number, folder path.
inline constexpr char kFolderErrorFormat[] = "%s in %d lines is error[%s]";

void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Windows path of the log file (GetTempPath + "kst_log\kstapp.log").
std::string LogFilePath();

}  // namespace kst::core
