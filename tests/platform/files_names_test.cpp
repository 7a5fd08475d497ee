// Name rules that need no host: wildcards, 8.3 aliases, Windows path parsing.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/name_case.h"
#include "platform/short_name.h"
#include "platform/win_error.h"
#include "platform/win_path.h"

namespace kst::platform {
namespace {

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool matches;
};

// The cases show DOS-style matching: "*.*" needs no dot, "?" may match nothing just before a
// period or at the end, letters match without case, and "?" takes one character even when its
// UTF-8 form is two bytes.
TEST(Wildcard, MatchesAsFileSearchDoes) {
  const WildcardCase cases[] = {
      {"*", "readme", true},
      {"*", ".", true},
      {"*.*", "readme", true},  // no dot needed
      {"*.*", "a.b.c", true},
      {"*.*", "..", true},
      {"*.txt", "notes.txt", true},
      {"*.txt", "NOTES.TXT", true},
      {"*.txt", "a.b.txt", true},
      {"*.txt", "notes.txt.bak", false},
      {"*.txt", "notes.txtx", false},
      {"*.txt", ".", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?c", "abbc", false},
      {"a?c", "a.c", false},  // ? never takes a period
      {"file?.txt", "file1.txt", true},
      {"file?.txt", "file.txt", true},  // nothing before a period
      {"????????.???", "a.b", true},
      {"?", ".", false},
      {"*.", "makefile", true},  // no extension
      {"*.", "make.file", false},
      {"*.?", "x", true},
      {"*.?", "x.c", true},
      {"*.?", "x.cc", false},
      {"k*", "Kestrel.exe", true},
      {"*st*", "Kestrel.exe", true},
      {"*z*", "Kestrel.exe", false},
      {"\xc3\xa4*", "\xc3\x84rger.txt", true},  // a-umlaut without case
      {"?rger.txt", "\xc3\x84rger.txt", true},  // one character, two bytes
      {"exact.txt", "EXACT.TXT", true},
      {"exact.txt", "exact.txt2", false},
  };
  // The pattern comes first and the name second.
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

// Comparison ignores case for letters outside ASCII too, as the Cyrillic pair shows, and names of
// different lengths never compare equal.
TEST(NameCase, ComparesLettersOfSeveralScripts) {
  EXPECT_TRUE(NamesEqualNoCase("Program Files", "PROGRAM FILES"));
  EXPECT_TRUE(
      NamesEqualNoCase("\xd0\xb4\xd0\xbe\xd0\xbc", "\xd0\x94\xd0\x9e\xd0\x9c"));  // Cyrillic
  EXPECT_FALSE(NamesEqualNoCase("a", "b"));
  EXPECT_FALSE(NamesEqualNoCase("ab", "a"));
  EXPECT_FALSE(NamesEqualNoCase("\xff", "\xdf"));  // invalid bytes only equal themselves
  EXPECT_FALSE(NamesEqualNoCase("\xC0\xAE\xC0\xAE", ".."));  // overlong forms are not dots
  // CompareNamesNoCase orders "alpha" before "Beta" even though 'B' sorts before 'a' by byte
  // value.
  EXPECT_LT(CompareNamesNoCase("alpha", "Beta"), 0);
}

// A valid short name has at most eight characters before one period and at most three after it,
// and "a~1" counts as valid too.
TEST(ShortName, ValidNamesAreTheirOwnAlias) {
  for (const char* name : {"README", "readme.txt", "A.B", "KSTAPP.EXE", "12345678.123", "a~1"}) {
    EXPECT_TRUE(IsShortNameValid(name)) << name;
  }
  // Refused are the empty name, dot names, a nine-character base, a four-character extension,
  // spaces, two periods, a leading period, the characters + [ ] ;, non-ASCII letters and a
  // trailing period.
  for (const char* name : {"", ".", "..", "123456789", "a.1234", "a b", "a.b.c", ".profile", "a+b",
                           "a[1]", "caf\xc3\xa9", "x.", "a;b"}) {
    EXPECT_FALSE(IsShortNameValid(name)) << name;
  }
}

// An alias keeps the first six upper-cased base characters after spaces, extra periods and
// non-ASCII letters are removed, with + ; = turned into _, then adds ~1 and the first three
// characters of the last extension; "Long File Name.html" gives LONGFI~1.HTM.
TEST(ShortName, AliasesFollowTheDosRules) {
  struct Case {
    const char* name;
    const char* alias;
  } cases[] = {
      {"Program Files", "PROGRA~1"},   {"Long File Name.html", "LONGFI~1.HTM"},
      {"a.b.c.txt", "ABC~1.TXT"},      {".profile", "PROFIL~1"},
      {"x+y;z=w.txt", "X_Y_Z_~1.TXT"}, {"caf\xc3\xa9 menu.text", "CAFMEN~1.TEX"},
      {"short.jpeg", "SHORT~1.JPE"},
  };
  for (const auto& c : cases) {
    // ShortNamesOfFolder returns one alias for each input name, at the same index.
    EXPECT_EQ(ShortNamesOfFolder({c.name})[0], c.alias) << c.name;
  }
}

// Both lists hold the same four names in different orders, and each name gets the same alias in
// both; names already valid as short names get an empty alias.
TEST(ShortName, CollisionsCountUpInNameOrderWhateverTheListingOrder) {
  std::vector<std::string> a = {"Program Files Extra", "Program Files", "PROGRA~1", "readme.txt"};
  std::vector<std::string> b = {"readme.txt", "PROGRA~1", "Program Files", "Program Files Extra"};
  std::vector<std::string> sa = ShortNamesOfFolder(a);
  std::vector<std::string> sb = ShortNamesOfFolder(b);
  // PROGRA~1 is taken by a real name, so the aliases start at ~2.
  EXPECT_EQ(sa[1], "PROGRA~2");
  EXPECT_EQ(sa[0], "PROGRA~3");
  EXPECT_EQ(sa[2], "");
  EXPECT_EQ(sa[3], "");
  EXPECT_EQ(sb[2], "PROGRA~2");
  EXPECT_EQ(sb[3], "PROGRA~3");
}

// Ten names with the same six-character base need ~1 to ~10, and the three-character ~10 cuts the
// base to five: DOCUM~10.TXT.
TEST(ShortName, TenthCollisionShortensTheBase) {
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) names.push_back("Document number " + std::to_string(i) + ".txt");
  std::vector<std::string> aliases = ShortNamesOfFolder(names);
  EXPECT_EQ(aliases[0], "DOCUME~1.TXT");
  EXPECT_EQ(aliases[9], "DOCUM~10.TXT");
}

// An error of 0 means the parse succeeded, and full is null for every case that fails.
struct ParseCase {
  const char* path;
  const char* current;
  uint32_t error;
  const char* full;  // FormatWinPath with the trailing separator kept
};

// Forward slashes become backslashes, doubled separators merge, "\top" means the current drive's
// root, "C:rel" is relative to the current folder of C:, and "D:rel" is relative to the root of
// D:, since the only current folder given is on C:.
TEST(WinPathParse, FormsAndErrors) {
  const ParseCase cases[] = {
      {"C:\\a\\b", "C:\\", 0, "C:\\a\\b"},
      {"c:/a/b", "C:\\", 0, "C:\\a\\b"},
      {"C:\\a\\\\b\\", "C:\\", 0, "C:\\a\\b\\"},
      {"C:\\a\\..\\..\\..\\b", "C:\\", 0, "C:\\b"},  // never above the root
      {"C:\\a\\.\\b\\..", "C:\\", 0, "C:\\a"},
      {"sub\\file.txt", "C:\\work", 0, "C:\\work\\sub\\file.txt"},
      {"..\\..\\..\\x", "C:\\work", 0, "C:\\x"},
      {"\\top", "D:\\work", 0, "D:\\top"},
      {"C:rel", "C:\\work", 0, "C:\\work\\rel"},
      {"D:rel", "C:\\work", 0, "D:\\rel"},
      {"\\\\?\\C:\\long", "C:\\", 0, "C:\\long"},
      {"C:\\name. . ", "C:\\", 0, "C:\\name"},  // trailing dots and spaces go
      {"C:\\a.\\.", "C:\\", 0, "C:\\a"},        // ... from the name that ends up last
      {"C:\\a.\\...", "C:\\", 0, "C:\\a"},
      {"C:\\x\\...\\y", "C:\\", 0, "C:\\x\\...\\y"},
      {"C:\\", "C:\\", 0, "C:\\"},
      {"", "C:\\", kErrorPathNotFound, nullptr},
      {"\\\\server\\share\\x", "C:\\", kErrorPathNotFound, nullptr},
      {"C:\\a<b", "C:\\", kErrorInvalidName, nullptr},
      {"C:\\a|b", "C:\\", kErrorInvalidName, nullptr},
      {"C:\\a\x01", "C:\\", kErrorInvalidName, nullptr},
      {"C:\\a:stream", "C:\\", kErrorInvalidName, nullptr},
      {"C:\\a*b", "C:\\", kErrorInvalidName, nullptr},
      {"1:\\a", "C:\\", kErrorInvalidName, nullptr},
  };
  for (const auto& c : cases) {
    WinPath parsed;
    // Passing false parses a plain path, so the wildcard in "C:\a*b" is an invalid name.
    uint32_t err = ParseWinPath(c.path, c.current, false, &parsed);
    EXPECT_EQ(err, c.error) << c.path;
    if (c.full && err == 0) {
      EXPECT_EQ(FormatWinPath(parsed, true), c.full) << c.path;
    }
  }
}

// One name of 255 bytes is accepted and 256 is refused, with an error rather than a shortened
// path.
TEST(WinPathParse, LengthsAreRefusedNeverCut) {
  WinPath parsed;
  EXPECT_EQ(ParseWinPath("C:\\" + std::string(255, 'n'), "C:\\", false, &parsed), 0u);
  EXPECT_EQ(ParseWinPath("C:\\" + std::string(256, 'n'), "C:\\", false, &parsed),
            kErrorFilenameExcedRange);
  std::string deep = "C:";
  while (deep.size() <= kMaxPathBytes) deep += "\\dir";
  EXPECT_EQ(ParseWinPath(deep, "C:\\", false, &parsed), kErrorFilenameExcedRange);
}

// With the pattern flag set, "*." keeps its trailing period, and a wildcard anywhere before the
// last name is an invalid name.
TEST(WinPathParse, WildcardsOnlyInTheLastComponentOfAPattern) {
  WinPath parsed;
  ASSERT_EQ(ParseWinPath("C:\\dir\\*.", "C:\\", true, &parsed), 0u);
  EXPECT_EQ(parsed.parts.back(), "*.");  // a pattern keeps its trailing period
  EXPECT_EQ(ParseWinPath("C:\\d?r\\*.txt", "C:\\", true, &parsed), kErrorInvalidName);
}

TEST(FileTimes, ConvertBetweenEpochs) {
  // FileTime counts 100 ns ticks since 1601, so the Unix epoch lies 116444736000000000 ticks in.
  EXPECT_EQ(FileTimeFromUnix(0), 116444736000000000ull);
  EXPECT_EQ(UnixFromFileTime(FileTimeFromUnix(1700000000)), 1700000000);
  // 15,000,000 ticks are 1.5 s, and the conversion drops the half second.
  EXPECT_EQ(UnixFromFileTime(116444736000000000ull + 15'000'000), 1);  // whole seconds
}

}  // namespace
}  // namespace kst::platform
