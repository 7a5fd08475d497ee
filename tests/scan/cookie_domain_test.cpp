/*
 * CookieDomain returns the text after the first '@' up to the '[' that follows it; a name with no
 * '@' before a '[' gives no domain.
 */
#include "scan/cookie_domain.h"

#include <gtest/gtest.h>

namespace kst::scan {
namespace {

TEST(CookieDomainTest, DomainBetweenAtAndBracket) {
  struct Case {
    const char* file_name;
    std::optional<std::string> domain;
  };
  // An '@' with nothing before the bracket gives an empty domain, which differs from no domain at
  // all.
  const Case cases[] = {
      {"user@ads.example.com[1].txt", "ads.example.com"},
      {"user@ads@example.com[2].txt", "ads@example.com"},
      {"user@[1].txt", ""},
      {"user[1]@ads.example.com.txt", std::nullopt},
      {"ads.example.com[1].txt", std::nullopt},
      {"user@ads.example.com.txt", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CookieDomain(c.file_name), c.domain) << c.file_name;
}

}  // namespace
}  // namespace kst::scan
