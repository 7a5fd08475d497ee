// HKEY_CLASSES_ROOT as the merged view of the machine's and the user's
// Software\Classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

// Gtest builds a new fixture for each test, so prefix_ and the helpers below serve one test at a
// time; the helpers check with EXPECT rather than ASSERT so that they can return a value.
class RegistryClassesTest : public ::testing::Test {
 protected:
  // On failure the path is added to the message and the test goes on with the key as RegCreateKey
  // left it.
  RegKey Create(RegRoot root, const std::string& path) {
    RegKey key;
    EXPECT_EQ(RegCreateKey(RootKey(root), path, kKeyAllAccess, &key), 0u) << path;
    return key;
  }
  RegKey OpenClasses(const std::string& path) {
    RegKey key;
    EXPECT_EQ(RegOpenKey(RootKey(RegRoot::kClassesRoot), path, kKeyAllAccess, &key), 0u) << path;
    return key;
  }
  std::string ReadString(const RegKey& key, const std::string& name) {
    RegValue value;
    std::string text;
    if (RegQueryValue(key, name, &value) != 0 || !RegValueAsString(value, &text)) return "<none>";
    return text;
  }
  // Opens read-only and drops the key; the tests use it to check which hive a write through the
  // merged view reached.
  bool Exists(RegRoot root, const std::string& path) {
    RegKey key;
    return RegOpenKey(RootKey(root), path, kKeyRead, &key) == 0;
  }

  testing::TempPrefix prefix_;
};

TEST_F(RegistryClassesTest, UserEntriesWinAndEnumerationIsTheUnion) {
  RegKey machine = Create(RegRoot::kLocalMachine, "Software\\Classes\\.vxf");
  // The user's copy is spelled ".VXF", so the view has to match the two hives' keys without regard
  // to case.
  RegKey user = Create(RegRoot::kCurrentUser, "Software\\Classes\\.VXF");
  ASSERT_EQ(RegSetString(machine, "", "vxffile"), 0u);
  ASSERT_EQ(RegSetString(machine, "Content Type", "application/x-vxf"), 0u);
  // This default shadows the machine's "vxffile" in the view.
  ASSERT_EQ(RegSetString(user, "", "uservxf"), 0u);
  ASSERT_EQ(RegSetString(user, "PerceivedType", "document"), 0u);
  Create(RegRoot::kLocalMachine, "Software\\Classes\\.vxf\\ShellNew");
  Create(RegRoot::kCurrentUser, "Software\\Classes\\.vxf\\OpenWithList");
  // "ShellNew" in the machine hive and "shellnew" in the user hive are one subkey in the view.
  Create(RegRoot::kCurrentUser, "Software\\Classes\\.vxf\\shellnew");
  Create(RegRoot::kLocalMachine, "Software\\Classes\\vxffile");

  RegKey merged = OpenClasses(".vxf");
  EXPECT_EQ(ReadString(merged, ""), "uservxf");
  // The lower-case name still finds "Content Type", which only the machine hive has.
  EXPECT_EQ(ReadString(merged, "content type"), "application/x-vxf");
  EXPECT_EQ(ReadString(merged, "PerceivedType"), "document");

  std::vector<std::string> values;
  RegValue value;
  for (uint32_t i = 0; RegEnumValue(merged, i, &value) == 0; ++i) values.push_back(value.name);
  // User values come first in their creation order ("" and "PerceivedType"), then the machine
  // values not shadowed by a user value; the machine's own "" is left out as a duplicate.
  EXPECT_EQ(values, (std::vector<std::string>{"", "PerceivedType", "Content Type"}));

  std::vector<std::string> subkeys;
  std::string name;
  for (uint32_t i = 0; RegEnumKey(merged, i, &name) == 0; ++i) subkeys.push_back(name);
  // Three subkeys exist across the hives but only two names come back: the machine's "ShellNew" is
  // folded into the user's "shellnew", whose spelling wins.
  EXPECT_EQ(subkeys, (std::vector<std::string>{"OpenWithList", "shellnew"}));

  std::vector<std::string> top;
  for (uint32_t i = 0; RegEnumKey(RootKey(RegRoot::kClassesRoot), i, &name) == 0; ++i)
    top.push_back(name);
  // The user's ".VXF" spelling stands for both copies of the class, and the machine-only "vxffile"
  // follows it.
  EXPECT_EQ(top, (std::vector<std::string>{".VXF", "vxffile"}));
  // A class of only one hive opens through the view.
  EXPECT_EQ(ReadString(OpenClasses("VXFFILE"), "x"), "<none>");
}

TEST_F(RegistryClassesTest, WritesGoWhereWindowsPutsThem) {
  // A new key goes to the machine's classes, even below a user-only key.
  Create(RegRoot::kCurrentUser, "Software\\Classes\\UserOnly");
  RegKey created;
  // CLSID exists in neither hive, so the whole path is created under the machine's classes
  // (checked below).
  ASSERT_EQ(RegCreateKey(RootKey(RegRoot::kClassesRoot), "CLSID\\{1234}\\InprocServer32",
                         kKeyAllAccess, &created),
            0u);
  ASSERT_EQ(
      RegCreateKey(RootKey(RegRoot::kClassesRoot), "UserOnly\\shell", kKeyAllAccess, &created), 0u);
  EXPECT_TRUE(Exists(RegRoot::kLocalMachine, "Software\\Classes\\CLSID\\{1234}\\InprocServer32"));
  EXPECT_TRUE(Exists(RegRoot::kLocalMachine, "Software\\Classes\\UserOnly\\shell"));
  EXPECT_FALSE(Exists(RegRoot::kCurrentUser, "Software\\Classes\\CLSID"));
  EXPECT_FALSE(Exists(RegRoot::kCurrentUser, "Software\\Classes\\UserOnly\\shell"));

  // A value goes to the user's copy of the key when there is one.
  RegKey user_only = OpenClasses("UserOnly");
  // The value goes to the user's copy, checked through the view and then through HKCU directly.
  ASSERT_EQ(RegSetString(user_only, "", "mine"), 0u);
  EXPECT_EQ(ReadString(OpenClasses("UserOnly"), ""), "mine");
  RegKey user;
  ASSERT_EQ(
      RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software\\Classes\\UserOnly", kKeyRead, &user),
      0u);
  EXPECT_EQ(ReadString(user, ""), "mine");
  RegKey clsid = OpenClasses("CLSID\\{1234}\\InprocServer32");
  // This key exists only in the machine hive, so the value lands there.
  ASSERT_EQ(RegSetString(clsid, "ThreadingModel", "Apartment"), 0u);
  RegKey machine;
  ASSERT_EQ(RegOpenKey(RootKey(RegRoot::kLocalMachine),
                       "Software\\Classes\\CLSID\\{1234}\\InprocServer32", kKeyRead, &machine),
            0u);
  EXPECT_EQ(ReadString(machine, "ThreadingModel"), "Apartment");
}

TEST_F(RegistryClassesTest, DeletionReachesBothHives) {
  Create(RegRoot::kLocalMachine, "Software\\Classes\\KstCtrl.Menu\\CLSID");
  Create(RegRoot::kCurrentUser, "Software\\Classes\\KstCtrl.Menu");
  Create(RegRoot::kCurrentUser, "Software\\Classes\\Empty");
  Create(RegRoot::kLocalMachine, "Software\\Classes\\Empty\\Sub");

  const RegKey hkcr = RootKey(RegRoot::kClassesRoot);
  // Empty in the user's hive, but not in the view.
  EXPECT_EQ(RegDeleteKey(hkcr, "Empty"), kErrorAccessDenied);
  EXPECT_TRUE(Exists(RegRoot::kCurrentUser, "Software\\Classes\\Empty"));

  // One case-folded name removes the key from both hives, with the machine's CLSID subkey.
  ASSERT_EQ(RegDeleteTree(hkcr, "kstctrl.menu"), 0u);
  EXPECT_FALSE(Exists(RegRoot::kClassesRoot, "KstCtrl.Menu"));
  EXPECT_FALSE(Exists(RegRoot::kLocalMachine, "Software\\Classes\\KstCtrl.Menu"));
  EXPECT_FALSE(Exists(RegRoot::kCurrentUser, "Software\\Classes\\KstCtrl.Menu"));

  // A value shadowed by the user's is revealed when the user's goes.
  RegKey machine = Create(RegRoot::kLocalMachine, "Software\\Classes\\txtfile");
  RegKey user = Create(RegRoot::kCurrentUser, "Software\\Classes\\txtfile");
  ASSERT_EQ(RegSetString(machine, "", "Text"), 0u);
  ASSERT_EQ(RegSetString(user, "", "My text"), 0u);
  RegKey merged = OpenClasses("txtfile");
  // The first delete removes the user's default, which reveals the machine's "Text"; the second
  // removes that, and a third finds nothing left.
  ASSERT_EQ(RegDeleteValue(merged, ""), 0u);
  EXPECT_EQ(ReadString(merged, ""), "Text");
  ASSERT_EQ(RegDeleteValue(merged, ""), 0u);
  EXPECT_EQ(RegDeleteValue(merged, ""), kErrorFileNotFound);
}

TEST(RegistryClassesNonAdminTest, MachineClassesAreReadOnly) {
  CreateMachineOptions options;
  options.admin = false;
  // options.admin = false, so writes to the machine's classes are refused.
  testing::TempPrefix prefix(options);
  const RegKey hkcr = RootKey(RegRoot::kClassesRoot);
  RegKey key;
  // A new key through the view would go to the machine's classes, so it fails.
  EXPECT_EQ(RegCreateKey(hkcr, ".new", kKeyAllAccess, &key), kErrorAccessDenied);

  RegKey user;
  ASSERT_EQ(RegCreateKey(RootKey(RegRoot::kCurrentUser), "Software\\Classes\\.mine", kKeyAllAccess,
                         &user),
            0u);
  // ".mine" has a user copy, so opening it with all access through the view succeeds and the value
  // below goes to that copy.
  ASSERT_EQ(RegOpenKey(hkcr, ".mine", kKeyAllAccess, &key), 0u);
  EXPECT_EQ(RegSetString(key, "", "minefile"), 0u);
}

}  // namespace
}  // namespace kst::platform
