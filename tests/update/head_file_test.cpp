/*
 * Tests ParseHeadText, which reads a fixed-layout head text into HeadInfo. Using kGood's
 * positions: six '+' open it, version is at 6 to 11, ';' at 12, size_check at 13 to 16, ';' at 17,
 * build at 18 to 20, size at 24 to 32, ';' at 33, and six '#' close it. The cases show which
 * fields are already written when a check fails, and that only the first 1024 bytes and the text
 * before a NUL count.
 */
#include "update/head_file.h"

#include <gtest/gtest.h>

#include <string>

namespace kst::update {
namespace {

constexpr char kGood[] = "++++++001234;5678;397;x;123456789;######";

TEST(ParseHeadTextTest, ReadsEachFieldFromItsRange) {
  HeadInfo head;
  ASSERT_TRUE(ParseHeadText(kGood, &head));
  EXPECT_EQ(head.version, 1234);
  EXPECT_EQ(head.size_check, 5678);
  EXPECT_EQ(head.build, 397);
  EXPECT_EQ(head.size, 123456789);
}

TEST(ParseHeadTextTest, RejectsBrokenTextsKeepingTheFieldsTakenBeforeTheFailure) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    HeadInfo fields;  // what *out holds afterwards (started from all -7)
  };
  // Every field starts at -7, so any field still -7 afterwards was not written by the parser.
  const HeadInfo untouched{-7, -7, -7, -7};
  // A wrong separator at 33 leaves build and size unwritten, while one at 17 leaves only build
  // unwritten.
  const Case cases[] = {
      {"exactly 20 characters", "++++++001234;5678;39", false, untouched},
      {"colon at 12 fails before any field", "++++++001234:5678;397;x;123456789;######", false,
       untouched},
      {"no closing marks", "++++++001234;5678;397;x;123456789;#####!", false, untouched},
      {"no opening marks", "+++++-001234;5678;397;x;123456789;######", false, untouched},
      {"33 is not a separator",
       "++++++001234;5678;397;x;123456789:######",
       false,
       {1234, 5678, -7, -7}},
      {"17 is not a separator",
       "++++++001234;5678:397;x;123456789;######",
       false,
       {1234, 5678, -7, 123456789}},
      {"too short for position 33", "++++++001234;5678;397;x;######", false, {1234, 5678, -7, -7}},
      {"letters read as atoi reads them",
       "++++++00a234;5678;397;x;12345678x;######",
       true,
       {0, 5678, 397, 12345678}},
      {"a NUL ends the text", std::string(kGood, 20) + '\0' + std::string(kGood + 20), false,
       untouched},
      {"only the first 1024 bytes count",
       std::string(kGood) + std::string(1024, '#') + "x",
       true,
       {1234, 5678, 397, 123456789}},
      {"an error page", "<html><body>404 Not Found</body></html>", false, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadInfo head = untouched;
    EXPECT_EQ(ParseHeadText(c.text, &head), c.ok);
    EXPECT_EQ(head.version, c.fields.version);
    EXPECT_EQ(head.size_check, c.fields.size_check);
    EXPECT_EQ(head.build, c.fields.build);
    EXPECT_EQ(head.size, c.fields.size);
  }
}

TEST(ParseHeadTextTest, AnyBytesOfAnyLengthAreSafe) {
  HeadInfo head;
  std::string text;
  // Tries every seventh length from 0 to 1099, filled with one byte value each, with ';' at 12
  // once there is room. None may be accepted.
  for (int length = 0; length < 1100; length += 7) {
    text.assign(static_cast<size_t>(length), static_cast<char>(length % 251));
    if (length > 12) text[12] = ';';
    EXPECT_FALSE(ParseHeadText(text, &head)) << length;
  }
}

}  // namespace
}  // namespace kst::update
