// The download client of the Auto-Update: GET of head files and databases
// into local files, the definitions download under its process-wide lock,
// and the definitions version.
//
// Every routine treats a status other than 200, a short or cut-off body and
// a failed write as a failed download, and a file takes the place of the
// one at its path only whole. Runs on the update workers, never on the loop thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/event_loop.h"
#include "update/database_checks.h"

namespace kst::update {

// Received-bytes notice sent to a progress window: wParam = bytes so far.
inline constexpr uint32_t kMsgBytesReceived = 0x46E;

// Largest bodies taken. Head files and the version file are read only in
// their first 1,024 bytes; a database whose head announces no size, and the
// definitions, have generous ceilings so a server answering with gigabytes
// cannot fill the disk.
inline constexpr uint64_t kSmallFileLimit = 64 * 1024;
inline constexpr uint64_t kDatabaseLimit = 64ULL << 20;
inline constexpr uint64_t kDefinitionsLimit = 512ULL << 20;

struct DownloadTimeouts {
  uint32_t connect_ms = 30'000;
  uint32_t stall_ms = 60'000;  // no byte for this long ends a transfer
};
// Process-wide; tests shorten them.
void SetDownloadTimeouts(const DownloadTimeouts& timeouts);
DownloadTimeouts CurrentDownloadTimeouts();

// While alive, downloads on this thread end soon after *flag becomes true
// (the Auto-Update window's stop).
class CancelScope {
 public:
  explicit CancelScope(const std::atomic<bool>* flag);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  const std::atomic<bool>* previous_;
};
// True when this thread's download was cancelled.
bool DownloadCancelled();

// GET `url` into `path` (created or replaced). An address that is not http
// or https shows "URL??" and is logged. At most `max_bytes` are taken. On
// failure nothing is left at `path`.
bool DownloadFile(std::string_view url, std::string_view path,
                  uint64_t max_bytes = kSmallFileLimit);

// The same, sending kMsgBytesReceived to `window` (while it exists) as the
// bytes arrive. A positive `expected_size` is the most that is taken: a
// longer body is cut off there and fails.
bool DownloadFileWithProgress(ui::WindowHandle window, std::string_view url, std::string_view path,
                              int64_t expected_size);

// Percent done, 1..100, after each block of a definitions download.
using PercentProgress = std::function<void(int percent)>;

// Downloads definitions (or their version file) under the process-wide
// definitions lock, following redirects, and replaces `target` with them in
// one step. With a `checksum`, every byte is fed to it and the target is
// replaced only when it matches. 0 on success, -1 on failure (the target then
// stays as it was).
int DownloadDefinitions(const PercentProgress& progress, std::string_view url,
                        std::string_view target, DefinitionsChecksum* checksum = nullptr);

// The definitions version that `url` announces, or -1 when it cannot be
// fetched or is not a number.
int FetchDefinitionsVersion(std::string_view url);

// Reads up to `limit` bytes of a file and deletes it; false when it cannot
// be opened.
bool TakeSmallFile(std::string_view path, size_t limit, std::string* text);

}  // namespace kst::update
