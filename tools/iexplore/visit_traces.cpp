/*
 * Turns one visit into writes to the browser's stores. RecordVisit adds history, typed and cache
 * entries as the visit's flags allow. It then reduces the Set-Cookie values, which CookiesSet took
 * from the response headers, to persistent cookies through PersistentCookies. It writes one cookie
 * file per domain laid out by CookieFileText. The local helpers do ASCII-only trimming and
 * lowering, whole-string integer parsing and cookie date parsing.
 */
#include "tools/iexplore/visit_traces.h"

#include <array>
#include <charconv>
#include <map>
#include <optional>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/name_case.h"
#include "tools/traces/trace_writer.h"

namespace kst::iexplore {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Succeeds only when the whole string is an integer, so empty text, "12abc" or "+5" give nullopt,
// while a leading minus is accepted.
std::optional<int64_t> Number(std::string_view s) {
  int64_t n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March so the leap day ends a year: January and February belong to the
  // previous year, and doy takes March as 0. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy
  // 306 and doe 135080, and 4*146097+135080-719468 gives 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The date forms servers send in Expires: "Wed, 09 Jun 2027 10:18:14 GMT",
// "Wednesday, 09-Jun-27 10:18:14 GMT" and "Wed Jun  9 10:18:14 2027":
// tokens in any order, a two-digit year counted from 1970.
std::optional<int64_t> CookieDate(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  std::optional<int64_t> day, month, year, hour, minute, second;
  size_t i = 0;
  while (i < text.size()) {
    // Splitting on '-' too breaks "09-Jun-27" into 09, Jun and 27; runs of separators, as in "Jun
    // 9", give empty tokens that are skipped.
    const size_t end = text.find_first_of(" ,-\t", i);
    const std::string_view token = text.substr(i, end == std::string_view::npos ? end : end - i);
    i = end == std::string_view::npos ? text.size() : end + 1;
    if (token.empty()) continue;
    // Only the first token holding a colon is the time, and it needs two colons, so "10:18" makes
    // the whole date unreadable.
    if (token.find(':') != std::string_view::npos && !hour) {
      const size_t a = token.find(':'), b = token.find(':', a + 1);
      if (b == std::string_view::npos) return std::nullopt;
      hour = Number(token.substr(0, a));
      minute = Number(token.substr(a + 1, b - a - 1));
      second = Number(token.substr(b + 1));
      if (!hour || !minute || !second) return std::nullopt;
    } else if (const auto n = Number(token)) {
      // The first number of at most two digits is the day and the next number is the year: in
      // "09-Jun-27", 27 becomes 2027, while 95 would become 1995.
      if (!day && token.size() <= 2) {
        day = n;
      } else if (!year) {
        year = token.size() <= 2 ? (*n < 70 ? 2000 + *n : 1900 + *n) : *n;
      }
    } else if (token.size() >= 3 && !month) {
      const std::string name = Lower(token.substr(0, 3));
      for (size_t m = 0; m < kMonths.size(); ++m)
        if (name == kMonths[m]) month = static_cast<int64_t>(m) + 1;
    }
  }
  // minute and second need no presence check, because the time branch sets all three or returns.
  if (!day || !month || !year || !hour || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 ||
      *second > 60)
    return std::nullopt;
  return DaysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
}

std::string UrlHost(std::string_view url) {
  const size_t scheme = url.find("://");
  std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  rest = rest.substr(0, rest.find(':'));
  return Lower(rest);
}

}  // namespace

std::vector<std::string> CookiesSet(const std::vector<std::string>& headers) {
  constexpr std::string_view kName = "set-cookie:";
  std::vector<std::string> cookies;
  for (const std::string& header : headers) {
    // A line that is only the prefix, or whose value is all spaces and tabs, adds nothing;
    // "Set-Cookie: a=b" adds "a=b".
    if (header.size() <= kName.size() ||
        !platform::EqualNoCaseAscii(std::string_view(header).substr(0, kName.size()), kName))
      continue;
    const size_t value = header.find_first_not_of(" \t", kName.size());
    if (value != std::string::npos) cookies.push_back(header.substr(value));
  }
  return cookies;
}

std::vector<StoredCookie> PersistentCookies(const std::vector<std::string>& set_cookies,
                                            std::string_view url, int64_t now) {
  std::vector<StoredCookie> kept;
  for (const std::string& line : set_cookies) {
    std::string_view rest = line;
    // Text before the first ';' is the name=value pair and the rest are attributes; a pair without
    // '=' or with an empty name is dropped.
    const size_t semicolon = rest.find(';');
    const std::string_view pair = rest.substr(0, semicolon);
    rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    StoredCookie cookie;
    cookie.name = std::string(Trim(pair.substr(0, equals)));
    cookie.value = std::string(Trim(pair.substr(equals + 1)));
    if (cookie.name.empty()) continue;
    cookie.domain = UrlHost(url);
    cookie.path = "/";
    std::optional<int64_t> expires, max_age;
    bool readable = true;
    while (!rest.empty()) {
      const size_t next = rest.find(';');
      const std::string_view attribute = Trim(rest.substr(0, next));
      rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
      const size_t eq = attribute.find('=');
      const std::string key = Lower(Trim(attribute.substr(0, eq)));
      const std::string_view value =
          eq == std::string_view::npos ? std::string_view() : Trim(attribute.substr(eq + 1));
      if (key == "expires") {
        expires = CookieDate(value);
        // An Expires or Max-Age that cannot be read drops the whole cookie, even when the other
        // attribute is readable.
        readable = readable && expires.has_value();
      } else if (key == "max-age") {
        max_age = Number(value);
        readable = readable && max_age.has_value();
      } else if (key == "domain" && !value.empty()) {
        std::string_view domain = value;
        // A Domain of ".Example.com" is stored as "example.com"; a Path is taken only when it
        // starts with '/'.
        if (domain.front() == '.') domain.remove_prefix(1);
        cookie.domain = Lower(domain);
      } else if (key == "path" && !value.empty() && value.front() == '/') {
        cookie.path = std::string(value);
      } else if (key == "secure") {
        cookie.secure = true;
      }
    }
    if (!readable) continue;
    // Max-Age wins over Expires.
    if (max_age) {
      cookie.expires = now + *max_age;
    } else if (expires) {
      cookie.expires = *expires;
    } else {
      continue;
    }
    // Max-Age=0 or a negative Max-Age gives an expiry not after now and is dropped, as is a cookie
    // whose URL yielded no host.
    if (cookie.expires <= now || cookie.domain.empty()) continue;
    kept.push_back(std::move(cookie));
  }
  return kept;
}

std::string CookieFileText(const std::vector<StoredCookie>& cookies, int64_t now) {
  const platform::FileTime created = platform::FileTimeFromUnix(now);
  std::string text;
  for (const StoredCookie& cookie : cookies) {
    const platform::FileTime expires = platform::FileTimeFromUnix(cookie.expires);
    // Domain and path share one line, such as "example.com/"; every record gets now as its
    // creation time, and each FILETIME is written in decimal as its low 32 bits, then its high 32
    // bits.
    text += cookie.name + "\n" + cookie.value + "\n" + cookie.domain + cookie.path + "\n";
    text += std::to_string(cookie.secure ? 1 : 0) + "\n";
    text += std::to_string(expires & 0xFFFFFFFFu) + "\n" + std::to_string(expires >> 32) + "\n";
    text += std::to_string(created & 0xFFFFFFFFu) + "\n" + std::to_string(created >> 32) + "\n";
    text += "*\n";
  }
  return text;
}

std::vector<std::string> RecordVisit(const Visit& visit) {
  std::vector<std::string> written;
  const std::string host = UrlHost(visit.url);
  if (traces::AddHistory(visit.url, host)) written.push_back("history");
  if (visit.typed && traces::AddTypedUrl(visit.url)) written.push_back("typed");
  if (visit.fetched && traces::AddCacheEntry(visit.url, visit.page)) written.push_back("cache");
  const int64_t now = platform::CurrentClock().Now();
  std::map<std::string, std::vector<StoredCookie>> by_domain;
  // std::map groups the cookies by domain, so files are written in sorted domain order with one
  // AddCookie call per domain.
  for (StoredCookie& cookie : PersistentCookies(visit.cookies, visit.url, now))
    by_domain[cookie.domain].push_back(std::move(cookie));
  bool cookies_written = false;
  for (const auto& [domain, cookies] : by_domain) {
    // The cookie file is named after the domain without "www.".
    const std::string_view name =
        std::string_view(domain).substr(domain.rfind("www.", 0) == 0 ? 4 : 0);
    cookies_written = traces::AddCookie(name, CookieFileText(cookies, now)) || cookies_written;
  }
  if (cookies_written) written.push_back("cookies");
  return written;
}

}  // namespace kst::iexplore
