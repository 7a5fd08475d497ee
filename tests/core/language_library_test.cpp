/*
 * Checks LanguageLibrary::Parse, which reads STRINGTABLE resource text into a map from numeric id
 * to string and can also fill a list of problems. The tests cover the entry forms and escapes it
 * accepts, the bad lines it skips and reports, the inputs that yield no library at all, and texts
 * holding several tables.
 */
#include "core/language_library.h"

#include <gtest/gtest.h>

namespace kst::core {
namespace {

// Ids may be decimal, hexadecimal or carry an L suffix, with an optional comma before the string.
// Quotes can be doubled or backslash-escaped. A \x escape stops after two hex digits, so the c
// after \x42 stays a letter. A comment after the string is allowed.
TEST(LanguageLibraryParseTest, ReadsEntriesInEveryAcceptedForm) {
  const struct {
    const char* entry;
    uint32_t id;
    const char* text;
  } cases[] = {
      {"57810 \"Warnung!\"", 57810, "Warnung!"},
      {"57811, \"Frage\"", 57811, "Frage"},
      {"0xE1D4 \"hex\"", 0xE1D4, "hex"},
      {"57813L \"long suffix\"", 57813, "long suffix"},
      {"1 \"line\\nbreak\\ttab\\\\slash\"", 1, "line\nbreak\ttab\\slash"},
      {"2 \"say \"\"hi\"\" or \\\"hi\\\"\"", 2, "say \"hi\" or \"hi\""},
      {"3 \"\\x41\\x42c\"", 3, "ABc"},
      {"4 \"\"", 4, ""},
      {"5 \"ümlaut\"   // comment after", 5, "ümlaut"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> problems;
    // Each entry is wrapped in a table of its own so that it is parsed on its own.
    const auto library = LanguageLibrary::Parse(
        std::string("STRINGTABLE\nBEGIN\n  ") + c.entry + "\nEND\n", &problems);
    ASSERT_TRUE(library.has_value()) << c.entry;
    EXPECT_TRUE(problems.empty()) << c.entry << ": " << (problems.empty() ? "" : problems[0]);
    const std::string* text = library->Find(c.id);
    ASSERT_NE(text, nullptr) << c.entry;
    EXPECT_EQ(*text, c.text) << c.entry;
  }
}

TEST(LanguageLibraryParseTest, BadLinesAreSkippedAndReportedWithTheirNumbers) {
  std::vector<std::string> problems;
  // Braces stand in for BEGIN and END, DISCARDABLE is accepted, and the header comment and the
  // LANGUAGE line are ignored. The seven problem lines each break one rule: a symbolic id, no
  // quotes, an unterminated string, an unknown escape, the id 70000, a repeated id, and text after
  // the closing quote.
  const auto library = LanguageLibrary::Parse(
      "// header\r\n"
      "LANGUAGE 7, 1\r\n"
      "STRINGTABLE DISCARDABLE\r\n"
      "{\r\n"
      "  57810 \"ok\"\r\n"
      "  IDS_NAME \"symbolic\"\r\n"
      "  57811 no quotes\r\n"
      "  57812 \"unterminated\r\n"
      "  57813 \"bad \\q escape\"\r\n"
      "  70000 \"too big\"\r\n"
      "  57810 \"second\"\r\n"
      "  57814 \"ok\" trailing\r\n"
      "}\r\n",
      &problems);
  ASSERT_TRUE(library.has_value());
  EXPECT_EQ(library->size(), 1u);
  EXPECT_EQ(*library->Find(57810), "ok");  // the first of two counts
  ASSERT_EQ(problems.size(), 7u);
  // Lines are counted from 1 across CRLF endings, so the symbolic id on the text's sixth line is
  // the first report.
  EXPECT_EQ(problems[0].rfind("line 6:", 0), 0u) << problems[0];
  EXPECT_EQ(problems[6].rfind("line 12:", 0), 0u) << problems[6];
}

TEST(LanguageLibraryParseTest, TextsWithoutStringsAreNotLibraries) {
  // The length is passed explicitly because the bytes contain zeros that would end a C string
  // early.
  const std::string binary("MZ\x90\0\x03\0\0\0", 8);
  const char* texts[] = {"", "// nothing\n", "STRINGTABLE\nBEGIN\nEND\n",
                         "57810 \"outside a table\"\n"};
  EXPECT_FALSE(LanguageLibrary::Parse(binary).has_value());
  // An empty text, a comment only, an empty table and an entry outside any table all give no
  // library, just as binary input does.
  for (const char* text : texts) EXPECT_FALSE(LanguageLibrary::Parse(text).has_value()) << text;
}

TEST(LanguageLibraryParseTest, SeveralTablesAndAMissingEndKeepWhatWasRead) {
  std::vector<std::string> problems;
  const auto library = LanguageLibrary::Parse(
      "STRINGTABLE\nBEGIN\n 1 \"a\"\nEND\nSTRINGTABLE\nBEGIN\n 2 \"b\"\n", &problems);
  ASSERT_TRUE(library.has_value());
  EXPECT_EQ(*library->Find(1), "a");
  EXPECT_EQ(*library->Find(2), "b");
  // The one problem is the second table's missing END; entries read before that point are kept.
  ASSERT_EQ(problems.size(), 1u);
}

}  // namespace
}  // namespace kst::core
