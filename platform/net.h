// Net port: HTTP and HTTPS GET with the status, the announced length, a
// progress callback and cancel; the address parser the download routines
// check their URLs with.
//
// Proxies come from the environment as the host's HTTP library reads them
// (http_proxy, HTTPS_PROXY, ALL_PROXY, NO_PROXY). Every call is independent
// and may run on any thread; nothing is cached between calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kst::platform {

// An absolute address split as the system's URL parser splits it. The scheme
// is lower case; the port is the scheme's default when the address has none.
struct UrlParts {
  std::string scheme;
  std::string host;
  uint16_t port = 0;
  std::string object;  // path and query, "/" at least
};
// False when `url` is not an absolute address with a scheme and a host.
bool SplitUrl(std::string_view url, UrlParts* out);

enum class NetResult {
  kOk,          // the whole body arrived; the status may be anything
  kBadUrl,      // not an http or https address
  kResolve,     // the host name (or the proxy's) is unknown
  kConnect,     // no connection within the time-out, or refused
  kStalled,     // no byte arrived for the stall time-out
  kCancelled,   // the cancel flag was set or the progress callback said stop
  kTooLarge,    // the announced or received body exceeds max_bytes
  kTruncated,   // the connection ended before the announced length
  kSinkFailed,  // the body's receiver refused a block (disk full ...)
  kRedirects,   // more redirects than allowed
  kRejected,    // complete, but the caller's check refused it
  kProtocol,    // anything else (TLS failure, malformed answer ...)
};
// Short English name of a result for logs ("stalled", "truncated" ...).
const char* NetResultName(NetResult result);

struct HttpRequest {
  std::string url;
  std::string user_agent;            // "" sends no User-Agent
  std::vector<std::string> headers;  // extra "Name: value" lines
  // Redirects followed (http and https only); with 0 a 3xx answer is
  // returned as it is.
  int max_redirects = 0;
  uint32_t connect_timeout_ms = 30'000;
  // The transfer fails when no byte arrives for this long (noticed within
  // about a second).
  uint32_t stall_timeout_ms = 60'000;
  // 0: no limit. Otherwise an announced length above it fails at once and a
  // body that grows past it is cut off there and fails.
  uint64_t max_bytes = 0;
  // Checked while waiting and after every block; setting it ends the
  // transfer within about a second.
  const std::atomic<bool>* cancel = nullptr;
};

struct HttpResponse {
  NetResult result = NetResult::kProtocol;
  int status = 0;               // of the last answer; 0 when none came
  int64_t content_length = -1;  // -1 when not announced
  uint64_t received = 0;        // body bytes handed to the receiver
  // Header lines of the last answer ("Set-Cookie: a=1"), without line ends.
  std::vector<std::string> headers;
  std::string error;            // one line for the log when result != kOk
  // The transfer completed with status 200.
  bool ok() const { return result == NetResult::kOk && status == 200; }
};

// Receives the body in order; returning false stops the transfer
// (kSinkFailed). Called on the calling thread.
using BodySink = std::function<bool(const char* data, size_t size)>;
// Called after each block with the bytes received so far and the announced
// length (-1 unknown); returning false cancels.
using ProgressFn = std::function<bool(uint64_t received, int64_t total)>;

HttpResponse HttpGet(const HttpRequest& request, const BodySink& sink,
                     const ProgressFn& progress = {});

// How HttpGetToFile treats the body.
struct FileDownload {
  ProgressFn progress;
  // Sees each block after it was written (a checksum computed on the way
  // saves reading the file back).
  BodySink written;
  // Asked after a complete transfer with status 200; false keeps the old
  // file (kRejected).
  std::function<bool()> accept;
};

// GET into a file at a Windows path. The file is replaced in one step, and
// only when the whole body arrived with status 200 and `accept` agreed;
// otherwise it stays as it was (or absent) and nothing partial is left
// anywhere. The new content reaches the disk before it takes the file's
// place. A failed write or replacement leaves the thread's last error set
// (112 for a full disk, 32 when an open of ours forbids replacing the file).
HttpResponse HttpGetToFile(const HttpRequest& request, std::string_view path,
                           const FileDownload& how = {});

}  // namespace kst::platform
