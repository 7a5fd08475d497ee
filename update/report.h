// What an update run did, one line per event: fetched, installed, refused,
// failed. Every line goes to the diagnostic log and to the report sink, which
// a command-line tool sets to print them.
#pragma once

#include <functional>
#include <string>

namespace kst::update {

// `failure` marks lines about something that did not get done.
using ReportSink = std::function<void(const std::string& line, bool failure)>;

// Process-wide; empty (the default) only logs. Set it before a run starts.
void SetReportSink(ReportSink sink);

void ReportLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kst::update
