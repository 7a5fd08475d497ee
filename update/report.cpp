/*
 * Formats each update event once, writes it to the diagnostic log with an "Auto-Update: " prefix,
 * then hands it to the optional sink under a mutex. ReportLine and ReportFailure differ only in
 * the failure flag they pass along.
 */
#include "update/report.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "core/log.h"

namespace kst::update {
namespace {

// Guards the sink: lines come from the update workers.
std::mutex sink_mutex;
ReportSink sink;

__attribute__((format(printf, 2, 0))) void Report(bool failure, const char* format, va_list args) {
  char text[core::kLogMessageLimit];
  // vsnprintf cuts long text to the log limit and always ends it with a NUL.
  std::vsnprintf(text, sizeof(text), format, args);
  core::LogLine("Auto-Update: %s", text);
  std::lock_guard lock(sink_mutex);
  // The sink runs with sink_mutex held, so a sink that reports or calls SetReportSink would
  // deadlock.
  if (sink) sink(text, failure);
}

}  // namespace

void SetReportSink(ReportSink new_sink) {
  std::lock_guard lock(sink_mutex);
  sink = std::move(new_sink);
}

void ReportLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(false, format, args);
  va_end(args);
}

void ReportFailure(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(true, format, args);
  va_end(args);
}

}  // namespace kst::update
