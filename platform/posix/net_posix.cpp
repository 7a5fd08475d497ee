// The Net port over libcurl: one easy handle per call, no shared state
// beyond the library's one-time initialisation.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/name_case.h"
#include "platform/net.h"

namespace kst::platform {
namespace {

// call_once makes concurrent first callers run the library initialisation exactly once.
void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlHandleDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Any failure or absent part becomes an empty string, which callers treat as missing. The text the
// library allocates is freed here.
std::string UrlPart(CURLU* u, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(u, part, &text, flags) != CURLUE_OK || text == nullptr) return "";
  std::string out(text);
  curl_free(text);
  return out;
}

// Per-call state, shared with the three callbacks through their user pointer. The flags record why
// a callback stopped the transfer, because the library reports every callback abort with generic
// codes.
struct Transfer {
  const HttpRequest* request = nullptr;
  const BodySink* sink = nullptr;
  const ProgressFn* progress = nullptr;
  CURL* curl = nullptr;
  uint64_t received = 0;
  // -1 means unknown.
  int64_t announced = -1;  // Content-Length of the latest answer
  std::vector<std::string> headers;  // of the latest answer
  // Last moment a header or body byte arrived (or the transfer started).
  std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
  bool too_large = false;
  bool stalled = false;
  bool cancelled = false;
  bool sink_failed = false;

  bool CancelRequested() const {
    return request->cancel != nullptr && request->cancel->load(std::memory_order_relaxed);
  }
};

// Returning anything other than `n` makes the library abort. The checks run in order: cancel, size
// limit, receiver, progress. With a limit of 100, 90 received and n=16, the receiver gets 10
// bytes, `received` becomes 100 and `too_large` is set.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  t->last_activity = std::chrono::steady_clock::now();
  if (t->CancelRequested()) {
    t->cancelled = true;
    return 0;
  }
  const uint64_t limit = t->request->max_bytes;
  if (limit != 0 && t->received + n > limit) {
    // Keep what fits so the receiver sees exactly the allowed bytes.
    const size_t fits = static_cast<size_t>(limit - t->received);
    if (fits > 0 && (*t->sink)(data, fits)) t->received += fits;
    t->too_large = true;
    return 0;
  }
  if (n > 0 && !(*t->sink)(data, n)) {
    t->sink_failed = true;
    return 0;
  }
  t->received += n;
  // Tests whether a progress function was supplied at all. It may receive -1 as the total.
  if (*t->progress) {
    if (!(*t->progress)(t->received, t->announced)) {
      t->cancelled = true;
      return 0;
    }
  }
  return n;
}

// Keeps the announced length even when the transfer is refused before the
// library records it (a body too large to accept).
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  t->last_activity = std::chrono::steady_clock::now();
  std::string_view line(data, n);
  // Each status line, including those of redirects, starts a new answer, so only the final
  // answer's headers and length remain.
  if (line.starts_with("HTTP/")) {
    t->announced = -1;
    t->headers.clear();
  } else {
    std::string_view text = line;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    if (!text.empty()) t->headers.emplace_back(text);
  }
  constexpr std::string_view kName = "content-length:";
  // Only digits and blanks are accepted, and anything else leaves `announced` unchanged.
  // "Content-Length: 1234\r\n" gives 1234, while "12a" keeps -1. The guard stops before `value *
  // 10 + 9` could overflow.
  if (line.size() > kName.size() && EqualNoCaseAscii(line.substr(0, kName.size()), kName)) {
    int64_t value = 0;
    bool digits = false;
    for (char ch : line.substr(kName.size())) {
      if (ch >= '0' && ch <= '9') {
        if (value > (INT64_MAX - 9) / 10) return n;
        value = value * 10 + (ch - '0');
        digits = true;
      } else if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') {
        return n;
      }
    }
    if (digits) t->announced = value;
  }
  return n;
}

// A non-zero return aborts the transfer. With a 30000 ms stall limit and the last byte 31 s ago,
// `stalled` is set.
int OnTick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->CancelRequested()) {
    t->cancelled = true;
    return 1;
  }
  // Our own stall clock: the library's low-speed check averages over several
  // seconds and so reacts late to a server that sent a burst and went quiet.
  const auto quiet = std::chrono::steady_clock::now() - t->last_activity;
  if (quiet > std::chrono::milliseconds(t->request->stall_timeout_ms)) {
    t->stalled = true;
    return 1;
  }
  return 0;
}

// The callback flags are checked before the library code, because the library code for those
// aborts does not tell the causes apart. A stall before any connection counts as a connect
// failure.
NetResult Classify(CURLcode code, const Transfer& t, CURL* curl) {
  if (t.cancelled) return NetResult::kCancelled;
  if (t.stalled) {
    curl_off_t connected_us = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected_us);
    return connected_us > 0 ? NetResult::kStalled : NetResult::kConnect;
  }
  if (t.too_large) return NetResult::kTooLarge;
  if (t.sink_failed) return NetResult::kSinkFailed;
  switch (code) {
    case CURLE_OK:
      return NetResult::kOk;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return NetResult::kBadUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return NetResult::kResolve;
    case CURLE_COULDNT_CONNECT:
      return NetResult::kConnect;
    case CURLE_OPERATION_TIMEDOUT: {
      curl_off_t connected_us = 0;
      curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected_us);
      return connected_us > 0 ? NetResult::kStalled : NetResult::kConnect;
    }
    case CURLE_ABORTED_BY_CALLBACK:
      return NetResult::kCancelled;
    case CURLE_FILESIZE_EXCEEDED:
      return NetResult::kTooLarge;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return NetResult::kTruncated;
    case CURLE_TOO_MANY_REDIRECTS:
      return NetResult::kRedirects;
    default:
      return NetResult::kProtocol;
  }
}

}  // namespace

bool SplitUrl(std::string_view url, UrlParts* out) {
  InitOnce();
  std::unique_ptr<CURLU, UrlHandleDeleter> u(curl_url());
  if (!u) return false;
  const std::string text(url);
  if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return false;
  UrlParts parts;
  parts.scheme = LowerAscii(UrlPart(u.get(), CURLUPART_SCHEME));
  parts.host = UrlPart(u.get(), CURLUPART_HOST);
  if (parts.scheme.empty() || parts.host.empty()) return false;
  const std::string port = UrlPart(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  parts.port = static_cast<uint16_t>(port.empty() ? 0 : std::stoul(port));
  parts.object = UrlPart(u.get(), CURLUPART_PATH);
  if (parts.object.empty()) parts.object = "/";
  if (const std::string query = UrlPart(u.get(), CURLUPART_QUERY); !query.empty())
    parts.object += "?" + query;
  *out = std::move(parts);
  return true;
}

HttpResponse HttpGet(const HttpRequest& request, const BodySink& sink, const ProgressFn& progress) {
  InitOnce();
  HttpResponse response;
  UrlParts parts;
  if (!SplitUrl(request.url, &parts) || (parts.scheme != "http" && parts.scheme != "https")) {
    response.result = NetResult::kBadUrl;
    response.error = "not an http or https address";
    return response;
  }
  // On this failure `result` keeps its default value; only `error` is set.
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) {
    response.error = "the HTTP library could not start a transfer";
    return response;
  }
  CURL* c = curl.get();
  Transfer t;
  t.request = &request;
  t.sink = &sink;
  t.progress = &progress;
  t.curl = c;
  char error_text[CURL_ERROR_SIZE] = {};
  std::unique_ptr<curl_slist, ListDeleter> headers;
  // The new head is adopted by release() and then reset(). reset() alone would free the old head,
  // which is the same list the append just returned. If an append fails, `headers` still owns the
  // old list and frees it on return.
  for (const std::string& h : request.headers) {
    curl_slist* grown = curl_slist_append(headers.get(), h.c_str());
    if (grown == nullptr) {
      response.error = "out of memory for the request headers";
      return response;
    }
    headers.release();
    headers.reset(grown);
  }

  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  // Both the first request and any redirect are limited to http and https.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // A max_redirects of 0 turns redirect following off entirely.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.max_redirects > 0 ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(request.max_redirects));
  if (!request.user_agent.empty())
    curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  // Worker threads: no signals for time-outs.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Clamped to at least 1 ms, because 0 would select the library's default connect timeout.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::max<uint32_t>(request.connect_timeout_ms, 1)));
  // The library can refuse a body early when its announced length exceeds the limit. OnBody
  // enforces the same limit on bodies without a length.
  if (request.max_bytes != 0)
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
  // Larger blocks mean fewer calls into the receiver and fewer writes.
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  // Must be 0, or the transfer-info callback that runs the cancel and stall checks is never
  // called.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnTick);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // `error_text` lives on this stack frame, which outlasts the perform call.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);

  const CURLcode code = curl_easy_perform(c);
  long status = 0;
  // The status is read even after a failure; it stays 0 when no answer arrived.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  response.status = static_cast<int>(status);
  response.content_length = t.announced;
  response.headers = std::move(t.headers);
  response.received = t.received;
  response.result = Classify(code, t, c);
  // Later assignments win, so a stall overrides a cancel, which overrides a size refusal. A 30000
  // ms stall gives "no data for 30000 ms".
  if (response.result != NetResult::kOk) {
    response.error = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    if (t.too_large) response.error = "the body is larger than allowed";
    if (t.cancelled) response.error = "cancelled";
    if (t.stalled)
      response.error = "no data for " + std::to_string(request.stall_timeout_ms) + " ms";
  }
  return response;
}

}  // namespace kst::platform
