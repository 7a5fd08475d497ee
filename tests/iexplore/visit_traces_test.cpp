// What a fetched page's response leaves in the browser's cookie files.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "tools/iexplore/visit_traces.h"

namespace kst::iexplore {
namespace {

// This fixed time in Unix seconds is handed to the cookie code as now, so Max-Age results are
// exact: Max-Age=3600 gives kNow + 3600.
constexpr int64_t kNow = 1'800'000'000;
constexpr int64_t kJune9 = 1'812'536'294;  // 2027-06-09 10:18:14 UTC

TEST(VisitTracesTest, OnlySetCookieHeadersCount) {
  // Header names match regardless of case, with or without a space after the colon. Set-Cookie2
  // and an empty Set-Cookie are dropped. Each kept value keeps its attributes.
  EXPECT_EQ(CookiesSet({"Content-Type: text/html", "Set-Cookie: a=1; Path=/", "set-cookie:b=2",
                        "Set-Cookie2: c=3", "Set-Cookie:"}),
            (std::vector<std::string>{"a=1; Path=/", "b=2"}));
}

TEST(VisitTracesTest, OnlyCookiesWithAFutureLifetimeAreKept) {
  struct Case {
    const char* name;
    std::string set_cookie;
    bool kept;
    // These defaults serve the cases where nothing is kept and these fields go unchecked.
    int64_t expires = 0;
    std::string domain = {};
    std::string path = {};
    bool secure = false;
  };
  // Kept cookies need a name=value pair with a name and an expiry after now. Max-Age wins over an
  // earlier Expires.
  const Case cases[] = {
      {"max-age", "id=42; Max-Age=3600", true, kNow + 3600, "shop.example.com", "/", false},
      {"session", "sid=abc; Path=/", false},
      {"past date deletes", "old=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT", false},
      {"max-age zero deletes", "gone=1; Max-Age=0", false},
      {"date, domain, path, secure",
       "pref=dark; expires=Wed, 09 Jun 2027 10:18:14 GMT; domain=.Example.COM; path=/app; secure",
       true, kJune9, "example.com", "/app", true},
      {"two-digit year", "n=1; expires=Wednesday, 09-Jun-27 10:18:14 GMT", true, kJune9,
       "shop.example.com", "/", false},
      {"asctime form", "a=1; Expires=Wed Jun  9 10:18:14 2027", true, kJune9, "shop.example.com",
       "/", false},
      {"max-age wins", "m=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=60", true, kNow + 60,
       "shop.example.com", "/", false},
      {"unknown date", "bad=1; Expires=someday", false},
      {"no name", "=x; Max-Age=60", false},
      {"no value pair", "flag; Max-Age=60", false},
  };
  for (const Case& c : cases) {
    // The default domain is the URL host lowercased, without user or port. The default path for
    // /cart is /. A domain attribute is lowercased and loses its leading dot.
    const auto kept = PersistentCookies({c.set_cookie}, "https://user@Shop.Example.com:8443/cart?x=1",
                                        kNow);
    ASSERT_EQ(kept.size(), c.kept ? 1u : 0u) << c.name;
    if (!c.kept) continue;
    EXPECT_EQ(kept[0].expires, c.expires) << c.name;
    EXPECT_EQ(kept[0].domain, c.domain) << c.name;
    EXPECT_EQ(kept[0].path, c.path) << c.name;
    EXPECT_EQ(kept[0].secure, c.secure) << c.name;
  }
}

TEST(VisitTracesTest, TheCookieFileHoldsOneRecordPerCookie) {
  const auto cookies = PersistentCookies({"id=42; Max-Age=3600", "lang=en; Max-Age=60; secure"},
                                         "http://shop.example.com/", kNow);
  // Times are written as FILETIME values split into low and high 32-bit halves, each on its own
  // decimal line.
  const platform::FileTime expires = platform::FileTimeFromUnix(kNow + 3600);
  const platform::FileTime created = platform::FileTimeFromUnix(kNow);
  // A record has a name line and a value line, then domain plus path, a 0 or 1 secure flag, expiry
  // low and high, creation low and high, and a closing * line.
  const std::string first = "id\n42\nshop.example.com/\n0\n" +
                            std::to_string(expires & 0xFFFFFFFFu) + "\n" +
                            std::to_string(expires >> 32) + "\n" +
                            std::to_string(created & 0xFFFFFFFFu) + "\n" +
                            std::to_string(created >> 32) + "\n*\n";
  const std::string text = CookieFileText(cookies, kNow);
  ASSERT_EQ(text.substr(0, first.size()), first);
  // The second record starts right after the first. Its first 28 characters run from the name line
  // through the secure flag, which is 1 here.
  EXPECT_EQ(text.substr(first.size(), 28), "lang\nen\nshop.example.com/\n1\n");
}

}  // namespace
}  // namespace kst::iexplore
