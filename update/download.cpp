/*
 * HTTP client for the update, built on platform::HttpGetToFile. Get checks the scheme, builds a
 * request from the process-wide timeouts and the calling thread's cancel flag, streams the body
 * into the file, and deletes the file and logs when the transfer fails. DownloadDefinitions adds a
 * process-wide lock, a redirect limit, percent progress and an optional streaming checksum whose
 * Matches result is handed over as the accept test. Cancel state is thread_local: CancelScope
 * installs a flag for one thread, and Failed records a cancellation for DownloadCancelled.
 * FetchDefinitionsVersion and TakeSmallFile read small answer files and delete them afterwards.
 */
#include "update/download.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/paths.h"
#include "core/string_table.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/net.h"
#include "platform/win_error.h"
#include "ui/message_box.h"
#include "update/report.h"

namespace kst::update {
namespace {

// Guards timeouts.
std::mutex timeouts_mutex;
// The two timeouts are only copied under timeouts_mutex, so a reader never sees one old and one
// new value.
DownloadTimeouts timeouts;

// Null means downloads on this thread cannot be cancelled; CancelScope sets it and puts the
// previous value back, so scopes can nest.
thread_local const std::atomic<bool>* cancel_flag = nullptr;
// Reset when each download starts, so DownloadCancelled describes only the most recent download on
// this thread.
thread_local bool last_cancelled = false;

// Serialises every definitions download of the process, so two updates never
// replace the same files at once.
std::mutex definitions_lock;

// InternetOpenUrl follows redirects; the head and database requests ask for
// none.
constexpr int kDefinitionsRedirects = 5;

platform::HttpRequest MakeRequest(std::string_view url, uint64_t max_bytes) {
  // The timeouts are read once per request, so a later SetDownloadTimeouts leaves a transfer
  // already running untouched.
  const DownloadTimeouts t = CurrentDownloadTimeouts();
  platform::HttpRequest request;
  request.url = std::string(url);
  request.connect_timeout_ms = t.connect_ms;
  request.stall_timeout_ms = t.stall_ms;
  request.max_bytes = max_bytes;
  request.cancel = cancel_flag;
  return request;
}

bool IsWebAddress(std::string_view url) {
  platform::UrlParts parts;
  return platform::SplitUrl(url, &parts) && (parts.scheme == "http" || parts.scheme == "https");
}

// "<program folder>" without its trailing backslash.
std::string ProgramFolder() {
  std::string folder;
  core::InstallFolder(&folder);
  // The trailing backslash is dropped because callers append a path that starts with one.
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

// Logs a failed transfer.
bool Failed(const platform::HttpResponse& r, std::string_view url) {
  // A kOk result that still reaches this point means the transfer finished but ended in a failure
  // status, so that status code is what gets logged.
  last_cancelled = r.result == platform::NetResult::kCancelled;
  if (r.result == platform::NetResult::kOk) {
    ReportFailure("%s: refused, the server answered %d", std::string(url).c_str(), r.status);
  } else {
    ReportFailure("%s: %s (%s)", std::string(url).c_str(), platform::NetResultName(r.result),
                  r.error.c_str());
  }
  // It always returns false so that callers can return its result directly.
  return false;
}

bool Get(std::string_view url, std::string_view path, uint64_t max_bytes,
         const platform::ProgressFn& progress) {
  last_cancelled = false;
  // A non-web address is refused before any network work; besides the log line, it shows a message
  // box.
  if (!IsWebAddress(url)) {
    ReportFailure("URL?? %s", std::string(url).c_str());
    ui::MessageBox(0, "URL??", core::LoadString(core::kIdsProductName), ui::MB_OK);
    return false;
  }
  platform::HttpRequest request = MakeRequest(url, max_bytes);
  request.user_agent = "HttpClient";
  request.headers = {"Accept: */*"};
  // The target's folders are made before the transfer so the file can be created.
  core::MakePath(path);
  platform::FileDownload how;
  how.progress = progress;
  const platform::HttpResponse r = platform::HttpGetToFile(request, path, how);
  if (!r.ok()) {
    // Callers test for the file: one left from an earlier run must not pass
    // for this download.
    platform::DeleteFile(path);
    return Failed(r, url);
  }
  ReportLine("fetched %s (%llu bytes)", std::string(url).c_str(),
             static_cast<unsigned long long>(r.received));
  return true;
}

}  // namespace

void SetDownloadTimeouts(const DownloadTimeouts& t) {
  std::lock_guard lock(timeouts_mutex);
  timeouts = t;
}

DownloadTimeouts CurrentDownloadTimeouts() {
  std::lock_guard lock(timeouts_mutex);
  return timeouts;
}

CancelScope::CancelScope(const std::atomic<bool>* flag) : previous_(cancel_flag) {
  cancel_flag = flag;
}

CancelScope::~CancelScope() { cancel_flag = previous_; }

bool DownloadCancelled() { return last_cancelled; }

bool DownloadFile(std::string_view url, std::string_view path, uint64_t max_bytes) {
  return Get(url, path, max_bytes, {});
}

bool DownloadFileWithProgress(ui::WindowHandle window, std::string_view url, std::string_view path,
                              int64_t expected_size) {
  ui::EventLoop& loop = ui::CurrentEventLoop();
  // A non-positive expected size falls back to kDatabaseLimit; for example, 0 gives a 64 MiB
  // ceiling.
  const uint64_t limit = expected_size > 0 ? static_cast<uint64_t>(expected_size) : kDatabaseLimit;
  return Get(url, path, limit, [&loop, window](uint64_t received, int64_t) {
    // Posted rather than sent: the window takes no part in the transfer and
    // must not slow it down.
    loop.PostMessage(window, kMsgBytesReceived, static_cast<ui::WParam>(received), 0);
    return true;
  });
}

int DownloadDefinitions(const PercentProgress& progress, std::string_view url,
                        std::string_view target, DefinitionsChecksum* checksum) {
  // The lock is held for the whole transfer, including the replacement of the target.
  std::lock_guard lock(definitions_lock);
  last_cancelled = false;
  // 1 is reported before connecting, so the progress shows movement at once.
  if (progress) progress(1);
  platform::HttpRequest request = MakeRequest(url, kDefinitionsLimit);
  request.user_agent = "QS KG";
  request.max_redirects = kDefinitionsRedirects;
  platform::FileDownload how;
  how.progress = [&progress](uint64_t received, int64_t length) {
    if (progress) {
      const uint64_t percent =
          length > 0 ? received * 100 / static_cast<uint64_t>(length) + 1 : 100;
      progress(static_cast<int>(percent > 100 ? 100 : percent));
    }
    return true;
  };
  if (checksum) {
    // Every written block goes through the checksum, and the accept test asks Matches only after
    // the last one.
    how.written = [checksum](const char* data, size_t size) {
      checksum->Add(data, size);
      return true;
    };
    how.accept = [checksum] { return checksum->Matches(); };
  }
  core::MakePath(target);
  const platform::HttpResponse r = platform::HttpGetToFile(request, target, how);
  // A checksum refusal is tested first so it gets its own log line and bypasses Failed, which
  // leaves last_cancelled false.
  if (r.result == platform::NetResult::kRejected) {
    ReportFailure("%s refused: its checksum does not match; the installed file stays",
                  std::string(url).c_str());
    return -1;
  }
  if (!r.ok()) {
    Failed(r, url);
    return -1;
  }
  ReportLine("fetched %s (%llu bytes)", std::string(url).c_str(),
             static_cast<unsigned long long>(r.received));
  return 0;
}

int FetchDefinitionsVersion(std::string_view url) {
  const std::string path = ProgramFolder() + "\\kgdownload\\avupdate.txt";
  // The old answer file is deleted first so that a leftover copy cannot be read as this answer.
  platform::DeleteFile(path);
  platform::CurrentClock().SleepMs(1000);
  std::string text;
  // The version file is fetched without a checksum; TakeSmallFile deletes it after reading it.
  if (DownloadDefinitions({}, url, path) != 0 || !TakeSmallFile(path, 1024, &text)) return -1;
  // An answer that is no number (an error page, an empty file) must not pass
  // for version 0 and overwrite the stored version.
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) {
    ReportFailure("%s: not a version number", std::string(url).c_str());
    return -1;
  }
  errno = 0;
  // strtol stops at the first non-digit, so "123abc" gives 123; ERANGE catches values past long,
  // and the INT32_MAX test catches values that fit a 64-bit long but not an int.
  const long version = std::strtol(text.c_str() + i, nullptr, 10);
  if (errno == ERANGE || version > INT32_MAX) {
    ReportFailure("%s: version number out of range", std::string(url).c_str());
    return -1;
  }
  return static_cast<int>(version);
}

bool TakeSmallFile(std::string_view path, size_t limit, std::string* text) {
  std::FILE* f = platform::OpenStream(path, "rb");
  if (f == nullptr) return false;
  text->assign(limit, '\0');
  // The buffer is sized to the limit and then cut to the bytes actually read, so a read error or a
  // short file gives shorter text.
  text->resize(std::fread(text->data(), 1, limit, f));
  std::fclose(f);
  // The file is deleted only after fclose, and it is deleted even when nothing was read.
  platform::DeleteFile(path);
  return true;
}

}  // namespace kst::update
