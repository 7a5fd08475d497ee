/*
 * Exercises the Windows-style profile API over files under the temp prefix. GetProfileString,
 * GetProfileInt and the listing calls share the trimming, case-insensitive, first-match reading
 * rules. WriteProfileString rewrites the whole file in CRLF form, deletes a key or section when
 * given nullopt, and refuses input that could not be read back. The fixture stores raw text at the
 * host path of C:\Data\test.ini and reads it back byte for byte. Outcomes are reported through
 * GetLastError with the kError codes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/posix/files_host.h"
#include "platform/profile.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

using kst::testing::ReadHostFile;
using Lines = std::vector<std::string>;

constexpr char kIni[] = "C:\\Data\\test.ini";

class ProfileStringTest : public ::testing::Test {
 protected:
  // The sibling file means C:\Data exists on the host while test.ini itself starts absent.
  void SetUp() override { prefix_.WriteHostFile(prefix_.Host("C:\\Data\\other.txt"), ""); }
  void Store(std::string_view text) { prefix_.WriteHostFile(Host(), text); }
  std::string Host() const { return prefix_.Host(kIni); }
  std::string Stored() const { return ReadHostFile(Host()); }

  kst::testing::TempPrefix prefix_;
};

TEST_F(ProfileStringTest, ReadsOneKeyByTheWindowsRules) {
  Store(
      "; comment=no\n"
      "[ section1 ]\n"
      "  Key1 =  value one \t\n"
      "KEY1=second\n"
      "dq=\"quoted\"\n"
      "sq='single'\n"
      "mixed=\"x'\n"
      "lone=\"\n"
      "inner=a \"b\" c\n"
      "inline=v ; not a comment\n"
      "bare\n"
      "empty=\n"
      ";hidden=yes\n"
      "[Section1]\n"
      "later=unseen\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  // Quotes are stripped only when the same quote character opens and closes the value: dq and sq
  // lose them, while mixed, lone and inner keep theirs.
  const Case cases[] = {
      {"section1", "key1", "value one"},
      {" SECTION1 ", "\tkey1 ", "value one"},  // callers' names are trimmed too
      {"section1", "dq", "quoted"},
      {"section1", "sq", "single"},
      {"section1", "mixed", "\"x'"},
      {"section1", "lone", "\""},
      {"section1", "inner", "a \"b\" c"},
      {"section1", "inline", "v ; not a comment"},
      {"section1", "bare", "def"},  // a key without '=' reads as missing
      {"section1", "empty", ""},
      {"section1", "hidden", "def"},
      {"section1", "later", "def"},  // only the first [section1] counts
      {"missing", "key1", "def"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(GetProfileString(kIni, c.section, c.key, "def"), c.expected);
  }
}

TEST_F(ProfileStringTest, ReadsEveryLineEnding) {
  for (const char* text :
       {"[s]\nk=v\n[t]\nx=1", "[s]\r\nk=v\r\n[t]\r\nx=1\r\n", "[s]\rk=v\r[t]\rx=1\r"}) {
    Store(text);
    EXPECT_EQ(GetProfileString(kIni, "s", "k", ""), "v");
    EXPECT_EQ(GetProfileString(kIni, "t", "x", ""), "1");
  }
}

// max_chars counts room for a terminator: with 4 only "abc" fits, with 1 nothing does, 7 holds all
// six letters and 0 sets no limit.
TEST_F(ProfileStringTest, AppliesTheBufferRuleAndTrimsTheDefault) {
  Store("[s]\nk=\"abcdef\"\n");
  struct Case {
    const char* key;
    const char* default_value;
    size_t max_chars;
    const char* expected;
  };
  const Case cases[] = {
      {"k", "", 0, "abcdef"},
      {"k", "", 7, "abcdef"},
      {"k", "", 4, "abc"},
      {"k", "", 1, ""},
      {"no", "dflt  \t ", 0, "dflt"},
      {"no", "  dflt", 0, "  dflt"},
      {"no", "default", 4, "def"},
      {"no", "   ", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " max " + std::to_string(c.max_chars));
    EXPECT_EQ(GetProfileString(kIni, "s", c.key, c.default_value, c.max_chars), c.expected);
  }
}

TEST_F(ProfileStringTest, ReportsMissingFileAndKey) {
  EXPECT_EQ(GetProfileString(kIni, "s", "k", "d"), "d");
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  Store("[s]\nk=v\n");
  EXPECT_EQ(GetProfileString(kIni, "s", "other", "d"), "d");
  // A missing key in an existing file reports the same kErrorFileNotFound as a missing file; a
  // successful read resets the code to kErrorSuccess.
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  EXPECT_EQ(GetProfileString(kIni, "s", "k", "d"), "v");
  EXPECT_EQ(GetLastError(), kErrorSuccess);
}

TEST_F(ProfileStringTest, ParsesIntegers) {
  Store(
      "[n]\n"
      "plain=42\n"
      "suffix=42A\n"
      "letter=B\n"
      "neg=-7\n"
      "plus=+15\n"
      "minus_only=-\n"
      "quoted=\"12\"\n"
      "big=4294967297\n"
      "huge=99999999999999999999\n"
      "empty=\n"
      "spaces=  8 9\n"
      "bare\n");
  struct Case {
    const char* key;
    uint32_t expected;
  };
  // Parsing takes an optional sign and leading digits after trimming and unquoting, and stops at
  // the first non-digit, so "  8 9" gives 8. A present but digitless value such as "B" or "-"
  // gives 0, while an empty, bare or missing key gives the default.
  const Case cases[] = {
      {"plain", 42},
      {"suffix", 42},
      {"letter", 0},
      {"neg", static_cast<uint32_t>(-7)},
      {"plus", 15},
      {"minus_only", 0},
      {"quoted", 12},
      {"big", 1},             // 2^32 + 1 wraps
      {"huge", 1661992959u},  // 99999999999999999999 modulo 2^32
      {"empty", static_cast<uint32_t>(-5)},
      {"spaces", 8},
      {"bare", static_cast<uint32_t>(-5)},
      {"missing", static_cast<uint32_t>(-5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The file's section is [n], so "N" also checks that lookups ignore case.
    EXPECT_EQ(GetProfileInt(kIni, "N", c.key, -5), c.expected);
  }
  EXPECT_EQ(GetProfileInt("C:\\Data\\none.ini", "n", "plain", 3), 3u);
}

// Covers a padded, quoted key, a comment, a duplicate key in other case, a bare key, an empty
// section and a second [app1].
TEST_F(ProfileStringTest, ListsSectionsKeysAndRawLines) {
  Store(
      "[App1]\n"
      "  a = \"1\" \n"
      "; note\n"
      "B=2\n"
      "A=dup\n"
      "flag\n"
      "[App2]\n"
      "[app1]\n"
      "c=3\n");
  EXPECT_EQ(GetProfileSectionNames(kIni), (Lines{"App1", "App2"}));
  // Key names drop A=dup as a duplicate of a and keep the bare flag; the second [app1] and its c
  // are never seen.
  EXPECT_EQ(GetProfileKeys(kIni, "APP1"), (Lines{"a", "B", "flag"}));
  // Raw lines are only trimmed at their ends, keep quotes and duplicates, and leave out comments.
  EXPECT_EQ(GetProfileSection(kIni, "app1"), (Lines{"a = \"1\"", "B=2", "A=dup", "flag"}));
  EXPECT_EQ(GetProfileKeys(kIni, "App2"), Lines{});
  EXPECT_EQ(GetProfileSection(kIni, "none"), Lines{});
  EXPECT_EQ(GetProfileSectionNames("C:\\Data\\none.ini"), Lines{});
}

// Each file is damaged differently: random bytes, a 4 MiB line, an unclosed header followed by a 1
// MiB line of '=', and a NUL inside a header.
TEST_F(ProfileStringTest, DamagedFilesReadAsMissing) {
  std::string junk;
  for (int i = 0; i < 65536; ++i) junk.push_back(static_cast<char>((i * 7919 + 13) & 0xFF));
  const std::string cases[] = {
      junk, std::string(4 << 20, 'k'),            // one very long line
      "[s\n" + std::string(1 << 20, '=') + "\n",  // a section never closed
      std::string("[s]\0k=v\n", 8),               // NUL inside a header line
  };
  for (const std::string& text : cases) {
    Store(text);
    EXPECT_EQ(GetProfileString(kIni, "s", "k", "d"), "d");
    EXPECT_EQ(GetProfileInt(kIni, "s", "k", 9), 9u);
    // No result is checked; the listing call only has to return.
    GetProfileSectionNames(kIni);
  }
}

// Blank lines disappear and every line ends in CRLF after a write. The rewritten key keeps its
// stored spelling key1 but loses its spaces; y goes to the end of [App2] and [App3] goes to the
// end of the file.
TEST_F(ProfileStringTest, WritesRewriteTheWholeFileWithCrlf) {
  Store("; top\n[App1]\nkey1 = old\n\n; kept\n[App2]\nx=1\n\n");
  EXPECT_TRUE(WriteProfileString(kIni, "app1", "KEY1", "string1"));
  EXPECT_TRUE(WriteProfileString(kIni, "App2", "y", "2"));
  EXPECT_TRUE(WriteProfileString(kIni, "App3", "z", "3"));
  EXPECT_EQ(
      Stored(),
      "; top\r\n[App1]\r\nkey1=string1\r\n; kept\r\n[App2]\r\nx=1\r\ny=2\r\n[App3]\r\nz=3\r\n");
  EXPECT_EQ(GetProfileString(kIni, "APP1", "key1", ""), "string1");
}

TEST_F(ProfileStringTest, WritesDeleteKeysAndSections) {
  Store("[App1]\r\nk1=a\r\nk2=b\r\n[App2]\r\nk=c\r\n");
  // A nullopt value deletes the key; the caller's K1 matches the stored k1.
  EXPECT_TRUE(WriteProfileString(kIni, "App1", "K1", std::nullopt));
  EXPECT_EQ(Stored(), "[App1]\r\nk2=b\r\n[App2]\r\nk=c\r\n");
  EXPECT_TRUE(WriteProfileString(kIni, "App1", "k2", std::nullopt));
  EXPECT_EQ(Stored(), "[App1]\r\n[App2]\r\nk=c\r\n");  // the header stays
  // A nullopt key deletes the whole section, header included.
  EXPECT_TRUE(WriteProfileString(kIni, "app2", std::nullopt, std::nullopt));
  EXPECT_EQ(Stored(), "[App1]\r\n");
  // Deleting from a section that does not exist still reports success and leaves the file alone.
  EXPECT_TRUE(WriteProfileString(kIni, "gone", "k", std::nullopt));
  EXPECT_EQ(Stored(), "[App1]\r\n");
}

TEST_F(ProfileStringTest, CreatesMissingFilesButNotFolders) {
  EXPECT_TRUE(WriteProfileString(kIni, "gone", "k", std::nullopt));
  struct stat st;
  EXPECT_NE(stat(Host().c_str(), &st), 0) << "a delete must not create the file";

  EXPECT_TRUE(WriteProfileString(kIni, "App1", "key1", "string1"));
  EXPECT_EQ(Stored(), "[App1]\r\nkey1=string1\r\n");

  SetLastError(0);
  // Files are created on demand, but a missing folder is a failure with kErrorPathNotFound.
  EXPECT_FALSE(WriteProfileString("C:\\Nowhere\\new.ini", "s", "k", "v"));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
}

TEST_F(ProfileStringTest, RefusesWhatCannotBeReadBack) {
  Store("[s]\r\nk=v\r\n");
  struct Case {
    const char* section;
    std::optional<std::string_view> key;
    std::optional<std::string_view> value;
  };
  const Case cases[] = {
      {"s", "k", "line\nbreak"}, {"s", "k", "cr\r"}, {"s\n[t]", "k", "v"}, {"s", "a=b", "v"},
      {"s", "[k]", "v"},         {"s", ";k", "v"},   {"s", "k\r\nx", "v"},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(WriteProfileString(kIni, c.section, c.key, c.value));
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  }
  // Refused writes leave the file byte for byte as it was.
  EXPECT_EQ(Stored(), "[s]\r\nk=v\r\n");
}

TEST_F(ProfileStringTest, StoresLongAndUnusualValuesExactly) {
  const std::string long_key(5000, 'K');
  const std::string long_value(1 << 20, 'v');
  // The lengths are explicit because the second part holds a NUL. The value also carries ';', '=',
  // brackets, a tab and an unmatched quote, none of which may change what is read back.
  const std::string odd_value = std::string("a;b=c[d]\t\"e", 11) + std::string("\0\x01\xff", 3);
  // A ']' inside a section name and a 5000-character key must still read back under a lower-case
  // lookup.
  ASSERT_TRUE(WriteProfileString(kIni, "Long Section ]name", long_key, long_value));
  ASSERT_TRUE(WriteProfileString(kIni, "s", "odd", odd_value));
  EXPECT_EQ(GetProfileString(kIni, "long section ]name", long_key, ""), long_value);
  EXPECT_EQ(GetProfileString(kIni, "s", "odd", ""), odd_value);
}

TEST_F(ProfileStringTest, ReadOnlyFilesRefuseWrites) {
  Store("[s]\r\nk=v\r\n");
  // Mode 0444 makes the host file read-only, so the write fails with kErrorAccessDenied and the
  // content stays unchanged.
  ASSERT_EQ(chmod(Host().c_str(), 0444), 0);
  SetLastError(0);
  EXPECT_FALSE(WriteProfileString(kIni, "s", "k", "new"));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_EQ(Stored(), "[s]\r\nk=v\r\n");
}

TEST_F(ProfileStringTest, RewritesKeepHiddenAndSystem) {
  // Runs once with extended attributes and once with the fallback attribute store; both paths must
  // carry attributes across a rewrite.
  for (bool fallback : {false, true}) {
    SCOPED_TRACE(fallback ? "attribute store without extended attributes" : "extended attributes");
    files_host::ForceAttributeFallbackForTesting(fallback);
    Store("[s]\r\nk=v\r\n");
    ASSERT_TRUE(SetFileAttributes(kIni, kAttrHidden | kAttrSystem));
    ASSERT_TRUE(WriteProfileString(kIni, "s", "k", "w"));
    // The rewrite keeps hidden and system and adds archive.
    EXPECT_EQ(GetFileAttributes(kIni), kAttrHidden | kAttrSystem | kAttrArchive);
    ASSERT_TRUE(SetFileAttributes(kIni, kAttrNormal));
    ASSERT_TRUE(WriteProfileString(kIni, "s", "k", "x"));
    EXPECT_EQ(GetFileAttributes(kIni), kAttrArchive);
    // Reset here so later tests use extended attributes again.
    files_host::ForceAttributeFallbackForTesting(false);
  }
}

TEST_F(ProfileStringTest, FileNamesCompareWithoutCase) {
  Store("[s]\r\nk=v\r\n");
  // Drive, folder and file name differ only in case, yet the write lands in the same host file.
  EXPECT_TRUE(WriteProfileString("c:\\DATA\\TEST.INI", "s", "k2", "w"));
  EXPECT_EQ(Stored(), "[s]\r\nk=v\r\nk2=w\r\n");
}

TEST_F(ProfileStringTest, BareFileNamesLiveInTheWindowsFolder) {
  ASSERT_TRUE(WriteProfileString("bare.ini", "s", "k", "v"));
  // A name with no folder is placed in WindowsFolder() and is found again under any case.
  EXPECT_EQ(ReadHostFile(prefix_.Host(WindowsFolder() + "\\bare.ini")), "[s]\r\nk=v\r\n");
  EXPECT_EQ(GetProfileString("BARE.INI", "s", "k", ""), "v");
}

}  // namespace
}  // namespace kst::platform
