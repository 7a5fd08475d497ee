#include "ui/json_line.h"

#include <gtest/gtest.h>

namespace kst::ui {
namespace {

TEST(JsonQuoteTest, EscapesWhatJsonRequiresAndKeepsValidUtf8) {
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\Windows\\", "\"C:\\\\Windows\\\\\""},
      {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
      {std::string("\x01\x1f", 2) + '\0', "\"\\u0001\\u001f\\u0000\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x92",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x92\""},
      // Names from disk need not be UTF-8; the line must stay valid JSON.
      {"caf\xe9.txt", "\"caf\\ufffd.txt\""},
      {"\xc3", "\"\\ufffd\""},                                   // cut short at the end
      {"\xe2\x82x", "\"\\ufffd\\ufffdx\""},                      // cut short before ASCII
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},                        // overlong '/'
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},             // surrogate half
      {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},  // above U+10FFFF
      {"\x80", "\"\\ufffd\""},                                   // stray continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(JsonQuote(c.text), c.quoted) << c.text;
}

}  // namespace
}  // namespace kst::ui
