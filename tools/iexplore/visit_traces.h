// What a visit leaves behind in the browser's stores: the history entry, the
// typed address, the cache entry with the fetched page, and the cookies the
// response set. The stores are those the cleaning cleans.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kst::iexplore {

struct Visit {
  std::string url;
  bool typed = true;               // given on the command line, as if typed
  bool fetched = false;            // the page was fetched over HTTP
  std::string page;                // the fetched body
  std::vector<std::string> cookies;  // Set-Cookie values of the response
};

// The values of the Set-Cookie lines among a response's headers.
std::vector<std::string> CookiesSet(const std::vector<std::string>& headers);

// A cookie as the browser keeps it on disk.
struct StoredCookie {
  std::string name;
  std::string value;
  std::string domain;  // lower case, without a leading "."
  std::string path;
  bool secure = false;
  int64_t expires = 0;  // seconds since 1970
};

// The cookies of a response that the browser writes to its cookie files:
// only those whose Expires or Max-Age lies after `now` (seconds since 1970;
// session cookies live in memory only, and a past date deletes). The domain
// defaults to the host of `url`, the path to "/". Values it cannot read
// (no name, a date it does not know) are left out.
std::vector<StoredCookie> PersistentCookies(const std::vector<std::string>& set_cookies,
                                            std::string_view url, int64_t now);

// A cookie file's records for `cookies` (all of one domain), each: name,
// value, domain and path, flags, expiry and creation time as the low and
// high halves of a FILETIME, and "*".
std::string CookieFileText(const std::vector<StoredCookie>& cookies, int64_t now);

// Records the visit in the browser's stores: the history, the typed
// addresses (when typed), the cache (when fetched) and the cookie files
// (one per domain). Returns the names of the stores written ("history",
// "typed", "cache", "cookies"), for the host's report.
std::vector<std::string> RecordVisit(const Visit& visit);

}  // namespace kst::iexplore
