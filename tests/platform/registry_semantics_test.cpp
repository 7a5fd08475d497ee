// Keys and values of one hive: names without case, the value types, creation
// order, deletion rules and the limits on names and data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

class RegistrySemanticsTest : public ::testing::Test {
 protected:
  // Keys go under HKCU unless a root is given.
  RegKey Create(const std::string& path, RegRoot root = RegRoot::kCurrentUser) {
    RegKey key;
    EXPECT_EQ(RegCreateKey(RootKey(root), path, kKeyAllAccess, &key), 0u) << path;
    return key;
  }
  // Stops at the first nonzero code, whether it is "no more items" or an error.
  std::vector<std::string> SubkeyNames(const RegKey& key) {
    std::vector<std::string> names;
    std::string name;
    for (uint32_t i = 0; RegEnumKey(key, i, &name) == 0; ++i) names.push_back(name);
    return names;
  }
  std::vector<std::string> ValueNames(const RegKey& key) {
    std::vector<std::string> names;
    RegValue value;
    for (uint32_t i = 0; RegEnumValue(key, i, &value) == 0; ++i) names.push_back(value.name);
    return names;
  }

  testing::TempPrefix prefix_;
};

TEST_F(RegistrySemanticsTest, NamesMatchWithoutCaseAndKeepTheirCase) {
  RegKey key = Create("Software\\Quillon\\KstGuard");
  ASSERT_EQ(RegSetString(key, "DelLine", "C:\\x|C:\\y"), 0u);

  RegKey other;
  // Every path component is spelled differently from the stored one, yet the key opens.
  ASSERT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "SOFTWARE\\quillon\\kstguard", kKeyAllAccess,
                       &other),
            0u);
  RegValue value;
  ASSERT_EQ(RegQueryValue(other, "delline", &value), 0u);
  // The query names the value "delline" but it is reported under its stored spelling.
  EXPECT_EQ(value.name, "DelLine");

  // Writing through another spelling replaces the value and keeps its name.
  ASSERT_EQ(RegSetString(other, "DELLINE", "new"), 0u);
  EXPECT_EQ(ValueNames(key), std::vector<std::string>{"DelLine"});

  RegKey quillon;
  ASSERT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "software\\QUILLON", kKeyRead, &quillon),
            0u);
  // Enumeration gives the stored spelling, not the one used to open the parent.
  EXPECT_EQ(SubkeyNames(quillon), std::vector<std::string>{"KstGuard"});

  // Case folding reaches beyond ASCII.
  Create("Software\\Ärger\\Öl");
  RegKey umlaut;
  // "ärger" and "öL" must match "Ärger" and "Öl", so comparison folds non-ASCII letters too.
  EXPECT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "software\\ärger\\öL", kKeyRead, &umlaut),
            0u);
}

TEST_F(RegistrySemanticsTest, ValueTypesRoundTrip) {
  RegKey key = Create("Software\\Types");
  ASSERT_EQ(RegSetString(key, "sz", "C:\\x|C:\\y"), 0u);
  // The last argument picks the type; without it the string is stored as kRegSz (checked below).
  ASSERT_EQ(RegSetString(key, "expand", "%windir%\\x", kRegExpandSz), 0u);
  // Read back below as the bytes EF BE AD DE, low byte first.
  ASSERT_EQ(RegSetDword(key, "dword", 0xDEADBEEF), 0u);
  const uint8_t bytes[] = {0, 1, 0xFF, 0, 7};
  ASSERT_EQ(RegSetValue(key, "binary", kRegBinary, bytes, sizeof bytes), 0u);
  // Empty items inside a list are kept: pending file operations rely on them.
  const std::vector<std::string> items = {"\\??\\C:\\a", "", "\\??\\C:\\b", "!\\??\\C:\\c"};
  ASSERT_EQ(RegSetMultiString(key, "multi", items), 0u);
  // A null pointer with zero length is accepted and stores empty data.
  ASSERT_EQ(RegSetValue(key, "empty", kRegBinary, nullptr, 0), 0u);

  RegValue v;
  std::string text;
  ASSERT_EQ(RegQueryValue(key, "sz", &v), 0u);
  EXPECT_EQ(v.type, kRegSz);
  // A string is stored with its terminating NUL: nine characters plus one gives 10 bytes.
  EXPECT_EQ(std::string(v.data.begin(), v.data.end()), std::string("C:\\x|C:\\y\0", 10));
  ASSERT_TRUE(RegValueAsString(v, &text));
  EXPECT_EQ(text, "C:\\x|C:\\y");
  uint32_t dword = 0;
  // A string value is not read as a dword, and below a dword is not read as a string.
  EXPECT_FALSE(RegValueAsDword(v, &dword));

  ASSERT_EQ(RegQueryValue(key, "expand", &v), 0u);
  EXPECT_EQ(v.type, kRegExpandSz);
  ASSERT_TRUE(RegValueAsString(v, &text));
  EXPECT_EQ(text, "%windir%\\x");

  ASSERT_EQ(RegQueryValue(key, "dword", &v), 0u);
  EXPECT_EQ(v.data, (std::vector<uint8_t>{0xEF, 0xBE, 0xAD, 0xDE}));
  ASSERT_TRUE(RegValueAsDword(v, &dword));
  EXPECT_EQ(dword, 0xDEADBEEFu);
  EXPECT_FALSE(RegValueAsString(v, &text));

  ASSERT_EQ(RegQueryValue(key, "binary", &v), 0u);
  EXPECT_EQ(v.type, kRegBinary);
  EXPECT_EQ(v.data, std::vector<uint8_t>(bytes, bytes + sizeof bytes));

  ASSERT_EQ(RegQueryValue(key, "multi", &v), 0u);
  std::vector<std::string> read;
  ASSERT_TRUE(RegValueAsMultiString(v, &read));
  EXPECT_EQ(read, items);

  ASSERT_EQ(RegQueryValue(key, "empty", &v), 0u);
  EXPECT_TRUE(v.data.empty());
}

TEST_F(RegistrySemanticsTest, MultiStringDecoding) {
  struct Case {
    std::string data;
    std::vector<std::string> items;
  };
  // Decoding does not stop at the first double NUL: "a\0\0b\0\0" keeps its empty middle item, and
  // missing terminators are tolerated, while a single NUL and empty data both give an empty list.
  const Case cases[] = {
      {std::string("\0", 1), {}},
      {std::string("\0\0", 2), {""}},
      {std::string("a\0\0", 3), {"a"}},
      {std::string("a\0", 2), {"a"}},        // list NUL missing
      {std::string("a\0b", 3), {"a", "b"}},  // last NUL missing
      {std::string("a\0\0b\0\0", 6), {"a", "", "b"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // Built directly rather than through the registry, so the raw bytes are exactly those of the
    // case.
    RegValue value{"m", kRegMultiSz, std::vector<uint8_t>(c.data.begin(), c.data.end())};
    std::vector<std::string> items;
    ASSERT_TRUE(RegValueAsMultiString(value, &items));
    EXPECT_EQ(items, c.items) << ::testing::PrintToString(c.data);
  }
  // Encoding and decoding agree, including the lists that differ only in an empty item.
  RegKey key = Create("Software\\Multi");
  // {}, {""} and {"", ""} must encode to different bytes, or they could not read back as
  // themselves.
  for (const auto& items : std::vector<std::vector<std::string>>{{}, {""}, {"", ""}, {"x", ""}}) {
    ASSERT_EQ(RegSetMultiString(key, "m", items), 0u);
    RegValue value;
    ASSERT_EQ(RegQueryValue(key, "m", &value), 0u);
    std::vector<std::string> read;
    ASSERT_TRUE(RegValueAsMultiString(value, &read));
    EXPECT_EQ(read, items);
  }
}

TEST_F(RegistrySemanticsTest, EnumerationFollowsCreationOrder) {
  RegKey key = Create("Software\\Order");
  for (const char* name : {"zeta", "Alpha", "mid"}) Create(std::string("Software\\Order\\") + name);
  for (const char* name : {"b", "A", "c"}) ASSERT_EQ(RegSetDword(key, name, 1), 0u);
  // "a" matches the stored "A": the value keeps its position and its stored spelling.
  ASSERT_EQ(RegSetDword(key, "a", 2), 0u);  // rewriting keeps the place

  EXPECT_EQ(SubkeyNames(key), (std::vector<std::string>{"zeta", "Alpha", "mid"}));
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"b", "A", "c"}));

  std::string name;
  // Index 3 is one past the three entries of each kind.
  EXPECT_EQ(RegEnumKey(key, 3, &name), kErrorNoMoreItems);
  RegValue value;
  EXPECT_EQ(RegEnumValue(key, 3, &value), kErrorNoMoreItems);

  // A deleted name leaves no gap; a re-created one goes last.
  ASSERT_EQ(RegDeleteValue(key, "b"), 0u);
  // After "b" is deleted, "B" is a new value: it goes last and keeps the new spelling.
  ASSERT_EQ(RegSetDword(key, "B", 1), 0u);
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"A", "c", "B"}));
}

TEST_F(RegistrySemanticsTest, MissingThingsReportTheirCodes) {
  RegKey key = Create("Software\\Missing");
  RegKey out;
  RegValue value;
  EXPECT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software\\Nowhere", kKeyRead, &out),
            kErrorFileNotFound);
  // A failed open leaves the output key closed.
  EXPECT_FALSE(out.is_open());
  EXPECT_EQ(RegQueryValue(key, "none", &value), kErrorFileNotFound);
  EXPECT_EQ(RegDeleteValue(key, "none"), kErrorFileNotFound);
  EXPECT_EQ(RegDeleteKey(key, "none"), kErrorFileNotFound);
  EXPECT_EQ(RegDeleteTree(key, "none"), kErrorFileNotFound);
  // A default-constructed key is not open, so the handle itself is refused.
  EXPECT_EQ(RegQueryValue(RegKey(), "x", &value), kErrorInvalidHandle);

  // The default value is the one with the empty name.
  EXPECT_EQ(RegQueryValue(key, "", &value), kErrorFileNotFound);
  ASSERT_EQ(RegSetString(key, "", "default"), 0u);
  ASSERT_EQ(RegQueryValue(key, "", &value), 0u);
  EXPECT_EQ(value.name, "");
}

TEST_F(RegistrySemanticsTest, DeleteKeyOnlyWhenEmpty) {
  RegKey parent = Create("Software\\Del");
  Create("Software\\Del\\Full\\Child");
  RegKey empty = Create("Software\\Del\\Empty");
  ASSERT_EQ(RegSetDword(empty, "v", 1), 0u);  // values do not count

  // "full" still has the subkey Child, so it is refused; "EMPTY" has only a value and goes.
  EXPECT_EQ(RegDeleteKey(parent, "full"), kErrorAccessDenied);
  EXPECT_EQ(RegDeleteKey(parent, "EMPTY"), 0u);
  RegKey out;
  EXPECT_EQ(RegOpenKey(parent, "Empty", kKeyRead, &out), kErrorFileNotFound);
  // Its values went with it: a new key of that name starts empty.
  RegKey again = Create("Software\\Del\\Empty");
  RegValue value;
  EXPECT_EQ(RegQueryValue(again, "v", &value), kErrorFileNotFound);

  EXPECT_EQ(RegDeleteKey(parent, "Full\\Child"), 0u);
  EXPECT_EQ(RegDeleteKey(parent, "Full"), 0u);
  // The root itself cannot be deleted.
  EXPECT_EQ(RegDeleteKey(RootKey(RegRoot::kCurrentUser), ""), kErrorAccessDenied);

  // With no subkey name the handle's own key goes, given the DELETE right.
  RegKey self;
  ASSERT_EQ(RegOpenKey(parent, "Empty", kKeyRead, &self), 0u);
  // A read-only handle lacks the delete right, so the key survives until it is reopened with
  // kDelete.
  EXPECT_EQ(RegDeleteKey(self, ""), kErrorAccessDenied);
  ASSERT_EQ(RegOpenKey(parent, "Empty", kDelete, &self), 0u);
  EXPECT_EQ(RegDeleteKey(self, ""), 0u);
  EXPECT_EQ(RegOpenKey(parent, "Empty", kKeyRead, &out), kErrorFileNotFound);
}

TEST_F(RegistrySemanticsTest, DeleteTreeRemovesEverythingBelow) {
  RegKey top = Create("Software\\Tree");
  Create("Software\\Tree\\a\\b\\c");
  RegKey b = Create("Software\\Tree\\a\\b");
  ASSERT_EQ(RegSetDword(b, "v", 1), 0u);
  Create("Software\\Tree\\d");
  // A sibling whose name extends the deleted one must stay.
  RegKey sibling = Create("Software\\Tree\\a2");
  ASSERT_EQ(RegSetDword(sibling, "keep", 1), 0u);
  // Another sibling starting with "a"; it must not be caught by the deletion of "a".
  Create("Software\\Tree\\a]");

  // "A" matches "a" without case and removes a, a\b and a\b\c together with b's value.
  ASSERT_EQ(RegDeleteTree(top, "A"), 0u);
  // The remaining subkeys keep their creation order.
  EXPECT_EQ(SubkeyNames(top), (std::vector<std::string>{"d", "a2", "a]"}));
  RegValue value;
  EXPECT_EQ(RegQueryValue(sibling, "keep", &value), 0u);
  // The handle b is still open, but its key is gone.
  EXPECT_EQ(RegQueryValue(b, "v", &value), kErrorKeyDeleted);

  // With no subkey name the key itself stays, emptied.
  ASSERT_EQ(RegSetDword(top, "own", 1), 0u);
  ASSERT_EQ(RegDeleteTree(top, ""), 0u);
  EXPECT_TRUE(SubkeyNames(top).empty());
  EXPECT_TRUE(ValueNames(top).empty());
  RegKey out;
  EXPECT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software\\Tree", kKeyRead, &out), 0u);
}

TEST_F(RegistrySemanticsTest, KeyDeletedMeanwhile) {
  RegKey key = Create("Software\\Gone\\Sub");
  RegKey gone;
  ASSERT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software\\Gone", kKeyAllAccess, &gone), 0u);
  // Both key and gone stay open while their keys are removed.
  ASSERT_EQ(RegDeleteTree(RootKey(RegRoot::kCurrentUser), "Software\\Gone"), 0u);

  RegValue value;
  std::string name;
  RegKey out;
  std::string sddl;
  // Every operation through a handle to a deleted key gives kErrorKeyDeleted, including the create
  // below, which does not rebuild the path.
  EXPECT_EQ(RegQueryValue(key, "v", &value), kErrorKeyDeleted);
  EXPECT_EQ(RegSetDword(key, "v", 1), kErrorKeyDeleted);
  EXPECT_EQ(RegEnumKey(gone, 0, &name), kErrorKeyDeleted);
  EXPECT_EQ(RegEnumValue(gone, 0, &value), kErrorKeyDeleted);
  EXPECT_EQ(RegDeleteValue(key, "v"), kErrorKeyDeleted);
  EXPECT_EQ(RegOpenKey(gone, "Sub", kKeyRead, &out), kErrorKeyDeleted);
  EXPECT_EQ(RegCreateKey(gone, "Sub", kKeyRead, &out), kErrorKeyDeleted);
  EXPECT_EQ(RegGetKeySecurity(key, &sddl), kErrorKeyDeleted);
  // Nothing was brought back to life.
  EXPECT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software\\Gone", kKeyRead, &out),
            kErrorFileNotFound);
}

TEST_F(RegistrySemanticsTest, CreateReportsWhetherTheKeyIsNew) {
  RegKey key;
  bool created = false;
  ASSERT_EQ(RegCreateKey(RootKey(RegRoot::kCurrentUser), "Software\\New\\Deep", kKeyAllAccess, &key,
                         &created),
            0u);
  EXPECT_TRUE(created);
  // The key reports the path as spelled at creation.
  EXPECT_EQ(key.path(), "Software\\New\\Deep");
  // Another case and a trailing backslash still name the same key, so created comes back false.
  ASSERT_EQ(RegCreateKey(RootKey(RegRoot::kCurrentUser), "software\\new\\deep\\", kKeyAllAccess,
                         &key, &created),
            0u);
  EXPECT_FALSE(created);
}

TEST_F(RegistrySemanticsTest, MalformedNamesAreRefused) {
  const RegKey root = RootKey(RegRoot::kCurrentUser);
  RegKey key = Create("Software\\Names");
  RegKey out;
  struct Case {
    std::string subkey;
    uint32_t code;
  };
  // A leading separator and an empty component are bad paths; an embedded NUL and a 256-character
  // component are invalid parameters, while 255 characters pass in the test below.
  const Case cases[] = {
      {"\\Software", kErrorBadPathname},
      {"Software\\\\Names", kErrorBadPathname},
      {std::string("Soft\0ware", 9), kErrorInvalidParameter},
      {std::string(256, 'k'), kErrorInvalidParameter},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RegCreateKey(root, c.subkey, kKeyAllAccess, &out), c.code) << c.subkey;
    EXPECT_EQ(RegOpenKey(root, c.subkey, kKeyRead, &out), c.code) << c.subkey;
  }
  EXPECT_EQ(RegSetString(key, std::string("a\0b", 3), "x"), kErrorInvalidParameter);
  EXPECT_EQ(RegSetString(key, "v", std::string("a\0b", 3)), kErrorInvalidParameter);
  EXPECT_EQ(RegSetMultiString(key, "v", {std::string("a\0b", 3)}), kErrorInvalidParameter);
  // 16384 characters is refused, while 16383 passes in the test below.
  EXPECT_EQ(RegSetDword(key, std::string(16384, 'v'), 1), kErrorInvalidParameter);

  // Too deep a tree is refused rather than cut short.
  std::string deep;
  // 520 levels of "k\".
  for (int i = 0; i < 520; ++i) deep += "k\\";
  EXPECT_EQ(RegCreateKey(root, deep, kKeyAllAccess, &out), kErrorInvalidParameter);
}

TEST_F(RegistrySemanticsTest, LongNamesAndDataAreKeptWhole) {
  const std::string key_name(255, 'K');
  // 255 characters of two bytes each.
  std::string wide_name;
  // 510 bytes but 255 characters; this succeeds, so the length limit counts characters rather than
  // bytes.
  for (int i = 0; i < 255; ++i) wide_name += "é";
  const std::string value_name(16383, 'v');
  // 3 MiB plus 7 bytes of a repeating a to z pattern.
  std::string data(3 * 1024 * 1024 + 7, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  // Bytes that are not UTF-8 stay bytes.
  const std::string odd_name = "\xC1\x9C\xFF name";

  RegKey key = Create("Software\\Long\\" + key_name + "\\" + wide_name);
  ASSERT_EQ(RegSetString(key, value_name, data), 0u);
  ASSERT_EQ(RegSetString(key, odd_name, "odd"), 0u);

  RegKey reopened;
  ASSERT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser),
                       "software\\long\\" + key_name + "\\" + wide_name, kKeyRead, &reopened),
            0u);
  RegValue value;
  ASSERT_EQ(RegQueryValue(reopened, value_name, &value), 0u);
  EXPECT_EQ(value.name, value_name);
  std::string text;
  ASSERT_TRUE(RegValueAsString(value, &text));
  EXPECT_EQ(text.size(), data.size());
  // Compared with == so a mismatch reports a boolean instead of printing both strings of several
  // megabytes.
  EXPECT_TRUE(text == data);
  ASSERT_EQ(RegQueryValue(reopened, odd_name, &value), 0u);
  EXPECT_EQ(value.name, odd_name);
  // An overlong form of "\" is a name of its own, not a separator.
  RegKey out;
  // The two bytes make one subkey, the first and only one under key.
  EXPECT_EQ(RegCreateKey(key, "\xC1\x9C", kKeyRead, &out), 0u);
  std::string name;
  ASSERT_EQ(RegEnumKey(key, 0, &name), 0u);
  EXPECT_EQ(name, "\xC1\x9C");
}

TEST_F(RegistrySemanticsTest, TakeValueReturnsItOnceAndNeedsBothRights) {
  RegKey key = Create("Software\\Quillon\\kstguard");
  ASSERT_EQ(RegSetString(key, "delline", "C:\\a|C:\\b"), 0u);
  ASSERT_EQ(RegSetString(key, "exeline", "C:\\keep"), 0u);

  RegKey read_only;
  ASSERT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software\\Quillon\\kstguard", kKeyRead,
                       &read_only),
            0u);
  RegValue taken;
  // A read-only handle is refused, and the value stays in place.
  EXPECT_EQ(RegTakeValue(read_only, "delline", &taken), kErrorAccessDenied);

  // Matched without case; the value is returned and removed in one call.
  ASSERT_EQ(RegTakeValue(key, "DELLINE", &taken), 0u);
  std::string text;
  ASSERT_TRUE(RegValueAsString(taken, &text));
  EXPECT_EQ(text, "C:\\a|C:\\b");
  // A second take finds nothing, and only the other value remains.
  EXPECT_EQ(RegTakeValue(key, "delline", &taken), kErrorFileNotFound);
  EXPECT_EQ(ValueNames(key), std::vector<std::string>{"exeline"});
}

}  // namespace
}  // namespace kst::platform
