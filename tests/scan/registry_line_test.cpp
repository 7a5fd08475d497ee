/*
 * Checks the registry lines the scan reports, shaped as [ROOT\subkey]"name"="data".
 * ParseRegistryLine splits such a line into its parts, RegistryEntryTest compares it with the live
 * registry, and RegistryEntryRemove deletes the named value. The fixture writes values through the
 * platform registry calls and keeps a TempPrefix for its lifetime. Each test first sets values and
 * then checks the line functions against them.
 */
#include "scan/registry_line.h"

#include <gtest/gtest.h>

#include "tests/support/temp_prefix.h"

namespace kst::scan {
namespace {

using platform::RegRoot;

// Only HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER in upper case are accepted. Spaces between the
// parts and text after the closing quote are allowed. A missing '[' or ']', an empty name or data,
// a missing closing quote, a key without subkey and an empty line all fail.
TEST(RegistryLineTest, Parsing) {
  struct Case {
    const char* line;
    bool ok;
    // Defaults let the failing cases give only line and ok; their fields are never compared.
    RegRoot root = RegRoot::kCurrentUser;
    const char* subkey = "";
    const char* value = "";
    const char* data = "";
  };
  const Case cases[] = {
      {R"([HKEY_LOCAL_MACHINE\Software\Spy]"Run"="spy.exe")", true, RegRoot::kLocalMachine,
       "Software\\Spy", "Run", "spy.exe"},
      {R"([HKEY_CURRENT_USER\Software\Spy] "a b" = "c:\x.exe" trailing)", true,
       RegRoot::kCurrentUser, "Software\\Spy", "a b", "c:\\x.exe"},
      {R"([HKEY_CURRENT_USER\a]"v"="d")", true, RegRoot::kCurrentUser, "a", "v", "d"},
      // ']' at index 19: never a match.
      {R"([HKEY_CURRENT_USER\]"v"="d")", false},
      {R"([HKEY_LOCAL_MACHINE]"v"="d")", false},
      {R"([HKEY_CLASSES_ROOT\Software]"v"="d")", false},
      {R"([hkey_current_user\Software]"v"="d")", false},
      {R"(HKEY_CURRENT_USER\Software]"v"="d")", false},
      {R"([HKEY_CURRENT_USER\Software]""="d")", false},
      {R"([HKEY_CURRENT_USER\Software]"v"="")", false},
      {R"([HKEY_CURRENT_USER\Software]"v"="d)", false},
      {R"([HKEY_CURRENT_USER\Software "v"="d")", false},
      {"", false},
  };
  for (const Case& c : cases) {
    RegistryLine parsed;
    ASSERT_EQ(ParseRegistryLine(c.line, &parsed), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(parsed.root, c.root) << c.line;
    EXPECT_EQ(parsed.subkey, c.subkey) << c.line;
    EXPECT_EQ(parsed.value_name, c.value) << c.line;
    EXPECT_EQ(parsed.data, c.data) << c.line;
  }
}

class RegistryEntryFixture : public ::testing::Test {
 protected:
  void Set(RegRoot root, const std::string& subkey, const std::string& name,
           const std::string& text) {
    platform::RegKey key;
    // A zero result from both calls means the value was written; otherwise the test fails here.
    ASSERT_EQ(
        platform::RegCreateKey(platform::RootKey(root), subkey, platform::kKeyAllAccess, &key), 0u);
    ASSERT_EQ(platform::RegSetString(key, name, text), 0u);
  }
  bool Exists(RegRoot root, const std::string& subkey, const std::string& name) {
    platform::RegKey key;
    platform::RegValue value;
    return platform::RegOpenKey(platform::RootKey(root), subkey, platform::kKeyRead, &key) == 0 &&
           platform::RegQueryValue(key, name, &value) == 0;
  }
  kst::testing::TempPrefix prefix_;
};

TEST_F(RegistryEntryFixture, MatchesTheValueWithoutCase) {
  Set(RegRoot::kCurrentUser, "Software\\Spy", "Run", "C:\\SPY.EXE");
  Set(RegRoot::kLocalMachine, "Software\\Spy", "Run", "other");
  // A value directly under the root cannot be reached, since a line with no subkey never parses.
  Set(RegRoot::kCurrentUser, "", "v", "d");
  Set(RegRoot::kCurrentUser, "a", "v", "d");
  struct Case {
    const char* line;
    bool match;
  };
  const Case cases[] = {
      {R"([HKEY_CURRENT_USER\Software\Spy]"Run"="c:\spy.exe")", true},
      {R"([HKEY_CURRENT_USER\software\spy]"run"="C:\Spy.Exe")", true},
      {R"([HKEY_LOCAL_MACHINE\Software\Spy]"Run"="c:\spy.exe")", false},
      {R"([HKEY_CURRENT_USER\Software\Spy]"Run"="c:\spy.ex")", false},
      {R"([HKEY_CURRENT_USER\Software\Spy]"Missing"="x")", false},
      {R"([HKEY_CURRENT_USER\Software\Nothing]"Run"="x")", false},
      {R"([HKEY_CURRENT_USER\a]"v"="d")", true},
      // The value exists under the root, but ']' stands at index 19.
      {R"([HKEY_CURRENT_USER\]"v"="d")", false},
  };
  for (const Case& c : cases) EXPECT_EQ(RegistryEntryTest(c.line), c.match) << c.line;
}

TEST_F(RegistryEntryFixture, ValueOfAnotherTypeIsReadAsText) {
  platform::RegKey key;
  ASSERT_EQ(platform::RegCreateKey(platform::RootKey(RegRoot::kCurrentUser), "Software\\Bin",
                                   platform::kKeyAllAccess, &key),
            0u);
  // Six bytes of binary data with a NUL after abc; the line's ABC still matches, so such a value
  // is compared as the text abc without case.
  ASSERT_EQ(platform::RegSetValue(key, "b", platform::kRegBinary, "abc\0zz", 6), 0u);
  EXPECT_TRUE(RegistryEntryTest(R"([HKEY_CURRENT_USER\Software\Bin]"b"="ABC")"));
  const std::string large(9000, 'x');
  ASSERT_EQ(platform::RegSetString(key, "large", large), 0u);
  // A 9000-character string is not reported as a match even though the line carries equal data.
  EXPECT_FALSE(RegistryEntryTest("[HKEY_CURRENT_USER\\Software\\Bin]\"large\"=\"" + large + "\""));
}

TEST_F(RegistryEntryFixture, RemovalDeletesTheValueWhateverItsData) {
  Set(RegRoot::kCurrentUser, "Software\\Spy", "Run", "something else");
  Set(RegRoot::kCurrentUser, "Software\\Spy", "Keep", "x");
  // Removal ignores the data field: the value holds something else and is still deleted. Keep
  // stays, a second call finds nothing to delete, and a line with no subkey fails to parse.
  EXPECT_TRUE(RegistryEntryRemove(R"([HKEY_CURRENT_USER\Software\Spy]"Run"="spy.exe")"));
  EXPECT_FALSE(Exists(RegRoot::kCurrentUser, "Software\\Spy", "Run"));
  EXPECT_TRUE(Exists(RegRoot::kCurrentUser, "Software\\Spy", "Keep"));
  EXPECT_FALSE(RegistryEntryRemove(R"([HKEY_CURRENT_USER\Software\Spy]"Run"="spy.exe")"));
  EXPECT_FALSE(RegistryEntryRemove(R"([HKEY_CURRENT_USER\]"Keep"="x")"));
}

}  // namespace
}  // namespace kst::scan
