// Who may change what: handle rights, the administrator flag for HKLM, key
// security; and the hive files themselves (missing, damaged, replaced).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

constexpr char kDefaultSddl[] = "D:(A;OICI;KA;;;BA)(A;OICI;KR;;;WD)";

RegKey MustCreate(RegRoot root, const std::string& path) {
  RegKey key;
  EXPECT_EQ(RegCreateKey(RootKey(root), path, kKeyAllAccess, &key), 0u) << path;
  return key;
}

TEST(RegistryAccessTest, ReadOnlyHandleRefusesChanges) {
  testing::TempPrefix prefix;
  RegKey writable = MustCreate(RegRoot::kCurrentUser, "Software\\RO\\Sub");
  ASSERT_EQ(RegSetDword(writable, "v", 1), 0u);

  RegKey ro;
  ASSERT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software\\RO", kKeyRead, &ro), 0u);
  RegKey out;
  EXPECT_EQ(RegSetDword(ro, "v", 2), kErrorAccessDenied);
  EXPECT_EQ(RegDeleteValue(ro, "v"), kErrorAccessDenied);
  EXPECT_EQ(RegCreateKey(ro, "New", kKeyAllAccess, &out), kErrorAccessDenied);
  EXPECT_EQ(RegSetKeySecurity(ro, "D:(A;;KA;;;WD)"), kErrorAccessDenied);
  EXPECT_EQ(RegDeleteTree(ro, ""), kErrorAccessDenied);
  // An existing subkey still opens through it.
  EXPECT_EQ(RegCreateKey(ro, "Sub", kKeyAllAccess, &out), 0u);

  // Write-only rights do not allow reading.
  RegKey wo;
  ASSERT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software\\RO\\Sub", kKeySetValue, &wo), 0u);
  RegValue value;
  std::string name;
  std::string sddl;
  EXPECT_EQ(RegQueryValue(wo, "v", &value), kErrorAccessDenied);
  EXPECT_EQ(RegEnumValue(wo, 0, &value), kErrorAccessDenied);
  EXPECT_EQ(RegEnumKey(wo, 0, &name), kErrorAccessDenied);
  EXPECT_EQ(RegGetKeySecurity(wo, &sddl), kErrorAccessDenied);
  EXPECT_EQ(RegSetDword(wo, "v", 3), 0u);

  // Generic rights count as the key rights they stand for.
  RegKey generic;
  ASSERT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software\\RO\\Sub", 0x80000000, &generic),
            0u);
  EXPECT_EQ(RegQueryValue(generic, "v", &value), 0u);
  EXPECT_EQ(RegSetDword(generic, "v", 4), kErrorAccessDenied);
}

TEST(RegistryAccessTest, MachineHiveNeedsTheAdministratorFlag) {
  // Keys made while the machine was set up (as administrator) stay readable.
  CreateMachineOptions options;
  options.admin = false;
  testing::TempPrefix prefix(options);
  ASSERT_FALSE(Machine().admin);
  const RegKey hklm = RootKey(RegRoot::kLocalMachine);

  RegKey out;
  EXPECT_EQ(RegCreateKey(hklm, "Software\\Quillon\\kstguard", kKeyAllAccess, &out),
            kErrorAccessDenied);
  EXPECT_EQ(RegOpenKey(hklm, "Software\\Quillon", kKeyRead, &out), kErrorFileNotFound);

  RegKey software;
  ASSERT_EQ(RegOpenKey(hklm, "Software", kKeyRead, &software), 0u);
  EXPECT_EQ(RegOpenKey(hklm, "Software", kKeyAllAccess, &out), kErrorAccessDenied);
  EXPECT_EQ(RegOpenKey(hklm, "Software", kKeyWrite, &out), kErrorAccessDenied);
  // Creating an existing key only opens it: fine for reading, not for writing.
  EXPECT_EQ(RegCreateKey(hklm, "Software", kKeyRead, &out), 0u);
  EXPECT_EQ(RegCreateKey(hklm, "Software", kKeyAllAccess, &out), kErrorAccessDenied);

  // Even a handle that claims every right cannot change the hive.
  RegKey forged(RegRoot::kLocalMachine, "Software", kKeyAllAccess);
  EXPECT_EQ(RegSetDword(forged, "v", 1), kErrorAccessDenied);
  EXPECT_EQ(RegSetDword(hklm, "v", 1), kErrorAccessDenied);
  EXPECT_EQ(RegSetKeySecurity(forged, "D:(A;;KA;;;WD)"), kErrorAccessDenied);
  EXPECT_EQ(RegDeleteTree(hklm, "Software\\Classes"), kErrorAccessDenied);
  EXPECT_EQ(RegDeleteKey(hklm, "Software\\Classes"), kErrorAccessDenied);
  RegValue value;
  EXPECT_EQ(RegQueryValue(software, "v", &value), kErrorFileNotFound);
  RegKey classes;
  EXPECT_EQ(RegOpenKey(hklm, "Software\\Classes", kKeyRead, &classes), 0u);

  // The user's own hive is unaffected.
  RegKey mine = MustCreate(RegRoot::kCurrentUser, "Software\\Quillon\\kstguard");
  EXPECT_EQ(RegSetDword(mine, "v", 1), 0u);
}

TEST(RegistryAccessTest, SecurityDescriptorRoundTrip) {
  testing::TempPrefix prefix;
  RegKey key = MustCreate(RegRoot::kCurrentUser, "Software\\Secure\\Data");
  std::string sddl;
  ASSERT_EQ(RegGetKeySecurity(key, &sddl), 0u);
  EXPECT_EQ(sddl, kDefaultSddl);

  Sid user;
  ASSERT_TRUE(GetTokenUserSid(&user));
  const std::string me = SidToString(user);
  RegKey dac;
  ASSERT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software\\Secure", kWriteDac | kReadControl,
                       &dac),
            0u);
  ASSERT_EQ(RegSetKeySecurity(dac, "O:" + me + "D:(A;OICI;KA;;;S-1-5-18)"), 0u);
  ASSERT_EQ(RegGetKeySecurity(dac, &sddl), 0u);
  EXPECT_EQ(sddl, "O:" + me + "D:(A;OICI;KA;;;S-1-5-18)");

  // Setting only the access list keeps the owner, as DACL-only updates do.
  ASSERT_EQ(RegSetKeySecurity(dac, "D:(A;OICI;KA;;;" + me + ")(A;OICI;KA;;;SY)"), 0u);
  ASSERT_EQ(RegGetKeySecurity(dac, &sddl), 0u);
  EXPECT_EQ(sddl, "O:" + me + "D:(A;OICI;KA;;;" + me + ")(A;OICI;KA;;;SY)");

  // The subkey has no descriptor of its own and reports the default one.
  ASSERT_EQ(RegGetKeySecurity(key, &sddl), 0u);
  EXPECT_EQ(sddl, kDefaultSddl);

  for (const char* bad : {"", "X:(A;;KA;;;WD)", "D:(A;;KA)", "D:(A;;KA;;;WD", "D:A;;KA;;;WD)",
                          "D:(A;;KA;;;WD)D:(A;;KA;;;WD)", "O:", "junk"}) {
    EXPECT_EQ(RegSetKeySecurity(dac, bad), kErrorInvalidParameter) << bad;
  }
  ASSERT_EQ(RegGetKeySecurity(dac, &sddl), 0u);
  EXPECT_EQ(sddl, "O:" + me + "D:(A;OICI;KA;;;" + me + ")(A;OICI;KA;;;SY)");
  // Reading security needs READ_CONTROL, setting it WRITE_DAC.
  RegKey values_only;
  ASSERT_EQ(
      RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software\\Secure", kKeyQueryValue, &values_only),
      0u);
  EXPECT_EQ(RegGetKeySecurity(values_only, &sddl), kErrorAccessDenied);
  EXPECT_EQ(RegSetKeySecurity(RegKey(RegRoot::kCurrentUser, "Software\\Secure", kKeyWrite), "D:"),
            kErrorAccessDenied);
}

class RegistryHiveFileTest : public ::testing::Test {
 protected:
  std::string UserHive() const { return prefix_.dir() + "/user.reg.db"; }
  testing::TempPrefix prefix_;
};

TEST_F(RegistryHiveFileTest, MissingHiveReadsEmptyAndIsCreatedOnWrite) {
  CloseRegistryHives();
  std::filesystem::remove(UserHive());
  std::filesystem::remove(UserHive() + "-wal");
  std::filesystem::remove(UserHive() + "-shm");

  RegKey out;
  std::string name;
  RegValue value;
  EXPECT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software", kKeyRead, &out),
            kErrorFileNotFound);
  EXPECT_EQ(RegEnumKey(RootKey(RegRoot::kCurrentUser), 0, &name), kErrorNoMoreItems);
  EXPECT_EQ(RegQueryValue(RootKey(RegRoot::kCurrentUser), "x", &value), kErrorFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(UserHive()));

  RegKey key = MustCreate(RegRoot::kCurrentUser, "Software\\Fresh");
  ASSERT_EQ(RegSetDword(key, "v", 7), 0u);
  EXPECT_TRUE(std::filesystem::exists(UserHive()));
  CloseRegistryHives();
  ASSERT_EQ(RegQueryValue(key, "v", &value), 0u);
}

TEST_F(RegistryHiveFileTest, DamagedHiveGivesAnErrorCode) {
  RegKey key = MustCreate(RegRoot::kCurrentUser, "Software\\Before");
  ASSERT_EQ(RegSetDword(key, "v", 1), 0u);
  // Replaced while this process has it open: the new file is what counts.
  std::filesystem::remove(UserHive() + "-wal");
  std::filesystem::remove(UserHive() + "-shm");
  std::filesystem::remove(UserHive());
  prefix_.WriteHostFile(UserHive(), std::string(8192, '\x5A'));

  RegKey out;
  RegValue value;
  std::string name;
  EXPECT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software", kKeyRead, &out), kErrorBadDb);
  EXPECT_EQ(RegQueryValue(key, "v", &value), kErrorBadDb);
  EXPECT_EQ(RegSetDword(key, "v", 2), kErrorBadDb);
  EXPECT_EQ(RegEnumKey(RootKey(RegRoot::kCurrentUser), 0, &name), kErrorBadDb);
  EXPECT_EQ(RegCreateKey(RootKey(RegRoot::kCurrentUser), "Software\\X", kKeyAllAccess, &out),
            kErrorBadDb);
  // The damaged file was not touched.
  EXPECT_EQ(testing::ReadHostFile(UserHive()), std::string(8192, '\x5A'));
  // The other hive is unaffected.
  EXPECT_EQ(RegOpenKey(RootKey(RegRoot::kLocalMachine), "Software", kKeyRead, &out), 0u);
}

// Walks the whole hive; the first error met, or 0.
uint32_t WalkTree(const RegKey& key, int depth = 0) {
  RegValue value;
  uint32_t error = 0;
  for (uint32_t i = 0; (error = RegEnumValue(key, i, &value)) == 0; ++i) {
  }
  if (error != kErrorNoMoreItems) return error;
  std::string name;
  for (uint32_t i = 0; (error = RegEnumKey(key, i, &name)) == 0; ++i) {
    RegKey child;
    if (uint32_t open = RegOpenKey(key, name, kKeyRead, &child)) return open;
    if (uint32_t below = WalkTree(child, depth + 1)) return below;
  }
  return error == kErrorNoMoreItems ? 0 : error;
}

TEST_F(RegistryHiveFileTest, DamagedPagesGiveErrorCodes) {
  // Enough keys and values for the file to span many pages.
  RegKey top = MustCreate(RegRoot::kCurrentUser, "Software\\Bulk");
  for (int k = 0; k < 60; ++k) {
    RegKey key = MustCreate(RegRoot::kCurrentUser, "Software\\Bulk\\k" + std::to_string(k));
    for (int v = 0; v < 10; ++v)
      ASSERT_EQ(RegSetString(key, "v" + std::to_string(v), std::string(300, 'd')), 0u);
  }
  CloseRegistryHives();  // everything into the main file
  const std::string good = testing::ReadHostFile(UserHive());
  ASSERT_GT(good.size(), 64u * 1024);

  struct Damage {
    const char* what;
    std::string bytes;
  };
  std::string zeroed = good;
  std::fill(zeroed.begin() + 8 * 4096, zeroed.begin() + 9 * 4096, '\0');
  std::string scrambled = good;
  for (size_t i = 4096; i < scrambled.size(); i += 7) scrambled[i] = static_cast<char>(i * 31);
  const Damage damages[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"zeroed page", zeroed},
      {"scrambled pages", scrambled},
  };
  for (const Damage& d : damages) {
    CloseRegistryHives();
    prefix_.WriteHostFile(UserHive(), d.bytes);
    // Every call returns; the walk meets the damage and says so.
    EXPECT_EQ(WalkTree(RootKey(RegRoot::kCurrentUser)), kErrorBadDb) << d.what;
    RegKey out;
    uint32_t create = RegCreateKey(top, "new", kKeyAllAccess, &out);
    EXPECT_TRUE(create == 0 || create == kErrorBadDb || create == kErrorKeyDeleted)
        << d.what << " " << create;
  }
}

TEST_F(RegistryHiveFileTest, ForeignDatabaseIsNotAHive) {
  CloseRegistryHives();
  std::filesystem::remove(UserHive());
  // A valid SQLite file of someone else's: the header magic and nothing of ours.
  // Easiest made by the port itself on the machine hive, then moved over.
  std::filesystem::remove(UserHive() + "-wal");
  std::filesystem::remove(UserHive() + "-shm");
  std::string machine = testing::ReadHostFile(prefix_.dir() + "/system.reg.db");
  ASSERT_GE(machine.size(), 100u);
  // Change the application id (bytes 68..71) so the file is a database but not ours.
  machine[68] = 'X';
  prefix_.WriteHostFile(UserHive(), machine);
  RegKey out;
  EXPECT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software", kKeyRead, &out), kErrorBadDb);
}

TEST_F(RegistryHiveFileTest, FollowsThePrefixInForce) {
  RegKey key = MustCreate(RegRoot::kCurrentUser, "Software\\First");
  ASSERT_EQ(RegSetDword(key, "v", 1), 0u);
  {
    testing::TempPrefix second;  // becomes the prefix in force
    RegKey out;
    EXPECT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software\\First", kKeyRead, &out),
              kErrorFileNotFound);
  }
  UsePrefix(prefix_.dir());
  RegValue value;
  EXPECT_EQ(RegQueryValue(key, "v", &value), 0u);
}

}  // namespace
}  // namespace kst::platform
