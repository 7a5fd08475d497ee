// SIDs, the token, access lists, and the registry enforcing key security.
#include "platform/security.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

// Named aliases (SY, WD, BA) become their numeric form, and a lowercase "s-" is read and printed
// as "S-"; refused inputs are revision 2, a subauthority over 32 bits, an empty part, a trailing
// dash, an unknown alias and the empty string.
TEST(SidTest, ParsesAndFormats) {
  struct Case {
    const char* text;
    const char* canonical;  // nullptr: refused
  } cases[] = {
      {"S-1-5-18", "S-1-5-18"},
      {"SY", "S-1-5-18"},
      {"WD", "S-1-1-0"},
      {"BA", "S-1-5-32-544"},
      {"s-1-5-21-1-2-3-1000", "S-1-5-21-1-2-3-1000"},
      {"S-1-5", "S-1-5"},
      {"S-2-5-18", nullptr},          // revision
      {"S-1-5-4294967296", nullptr},  // subauthority over 32 bits
      {"S-1-5--18", nullptr},
      {"S-1-5-18-", nullptr},
      {"XX", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    Sid sid;
    bool ok = ParseSid(c.text, &sid);
    EXPECT_EQ(ok, c.canonical != nullptr) << c.text;
    // The text form is compared only for inputs the parser accepted.
    if (ok && c.canonical) {
      EXPECT_EQ(SidToString(sid), c.canonical) << c.text;
    }
  }
}

// The prefix user's SID has authority 5 and five subauthorities, the first 21 and the last 1000;
// it stays the same across calls and differs for another user.
TEST(SidTest, TokenUserIsStablePerPrefixUser) {
  std::string first, again, other;
  {
    testing::TempPrefix prefix;
    Sid sid;
    ASSERT_TRUE(GetTokenUserSid(&sid));
    first = SidToString(sid);
    EXPECT_EQ(sid.authority[5], 5);
    ASSERT_EQ(sid.sub_authorities.size(), 5u);
    EXPECT_EQ(sid.sub_authorities.front(), 21u);
    EXPECT_EQ(sid.sub_authorities.back(), 1000u);
    ASSERT_TRUE(GetTokenUserSid(&sid));
    again = SidToString(sid);
  }
  {
    // A second prefix for the user "someone" must yield a different SID.
    testing::TempPrefix prefix({.prefix = "", .user = "someone"});
    Sid sid;
    ASSERT_TRUE(GetTokenUserSid(&sid));
    other = SidToString(sid);
  }
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
}

TEST(AccessListTest, FirstMatchingEntryDecidesEachRight) {
  // The token holds the user SID and Everyone.
  const std::vector<std::string> token = {"S-1-5-21-9-9-9-1000", kEveryoneSid};
  struct Case {
    const char* sddl;
    uint32_t desired;
    uint32_t granted;
  } cases[] = {
      {"D:(A;;KA;;;WD)", kKeyAllAccess, kKeyAllAccess},
      {"D:", kKeyRead, 0},
      {"", kKeyAllAccess, kKeyAllAccess},  // no access list at all
      {"D:(A;;KA;;;SY)", kKeyRead, 0},
      {"D:(D;;SD;;;WD)(A;;KA;;;WD)", kKeyAllAccess, kKeyAllAccess & ~kDelete},
      {"D:(A;;KA;;;WD)(D;;SD;;;WD)", kKeyAllAccess, kKeyAllAccess},
      {"D:(A;IO;KA;;;WD)", kKeyRead, 0},  // inherit-only entries do not apply
      {"O:S-1-5-21-9-9-9-1000D:(A;;KA;;;SY)", kWriteDac | kReadControl, kWriteDac | kReadControl},
      {"O:S-1-5-21-9-9-9-1000D:(A;;KA;;;SY)", kKeyQueryValue, 0},
      {"D:(A;;0xf003f;;;S-1-5-21-9-9-9-1000)", kKeyAllAccess, kKeyAllAccess},
  };
  // An empty list "D:" grants nothing, while no list at all grants everything; a deny entry for
  // DELETE placed before the allow removes only DELETE, but placed after it changes nothing;
  // inherit-only entries are skipped; the owner always gets WRITE_DAC and READ_CONTROL but not
  // value queries; 0xf003f grants the same as KA.
  for (const Case& c : cases) {
    SecurityDescriptor sd;
    ASSERT_TRUE(ParseSecurityDescriptor(c.sddl, &sd)) << c.sddl;
    EXPECT_EQ(GrantedRights(sd, token, c.desired), c.granted) << c.sddl;
  }
  SecurityDescriptor sd;
  // Refused inputs: unknown entry type X, unknown flags ZZ, unknown rights QQ, a trustee that is
  // not a SID or alias, and an owner that is not a SID.
  for (const char* bad :
       {"D:(X;;KA;;;WD)", "D:(A;ZZ;KA;;;WD)", "D:(A;;QQ;;;WD)", "D:(A;;KA;;;nobody)", "O:nobody"}) {
    EXPECT_FALSE(ParseSecurityDescriptor(bad, &sd)) << bad;
  }
}

// Rights are written as hex masks, so KA becomes 0xf003f and DELETE 0x10000, while the inheritance
// flags become OICI; parsing that text and writing it again gives the same text.
TEST(AccessListTest, TextRoundTripsThroughTheStructure) {
  SecurityDescriptor sd;
  sd.owner = "S-1-5-18";
  sd.has_dacl = true;
  sd.dacl.push_back({true, kAceObjectInherit | kAceContainerInherit, kKeyAllAccess, "S-1-5-18"});
  sd.dacl.push_back({false, 0, kDelete, kEveryoneSid});
  const std::string text = SecurityDescriptorToSddl(sd);
  EXPECT_EQ(text, "O:S-1-5-18D:(A;OICI;0xf003f;;;S-1-5-18)(D;;0x10000;;;S-1-1-0)");
  SecurityDescriptor back;
  ASSERT_TRUE(ParseSecurityDescriptor(text, &back));
  EXPECT_EQ(SecurityDescriptorToSddl(back), text);
}

// A key guarded as the system guards its private stores: owned by the user,
// open to LocalSystem only.
class KeySecurityTest : public ::testing::Test {
 protected:
  // The whole tree and its value are created before Vault is guarded, because afterwards the user
  // could no longer create them; the OICI flags on the SY entry make Data and Deep inherit the
  // guard.
  void SetUp() override {
    Sid sid;
    ASSERT_TRUE(GetTokenUserSid(&sid));
    me_ = SidToString(sid);
    RegKey key;
    ASSERT_EQ(RegCreateKey(RootKey(RegRoot::kCurrentUser), "Software\\Vault\\Data\\Deep",
                           kKeyAllAccess, &key),
              0u);
    ASSERT_EQ(RegSetDword(key, "v", 1), 0u);
    RegKey vault;
    ASSERT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software\\Vault", kKeyAllAccess, &vault),
              0u);
    ASSERT_EQ(RegSetKeySecurity(vault, "O:" + me_ + "D:(A;OICI;KA;;;SY)"), 0u);
  }
  // Returns only the error code; with no out handle, the opened key goes into a local that is
  // dropped on return.
  uint32_t Open(const char* path, uint32_t access, RegKey* out = nullptr) {
    RegKey key;
    return RegOpenKey(RootKey(RegRoot::kCurrentUser), path, access, out ? out : &key);
  }

  testing::TempPrefix prefix_;
  std::string me_;
};

// Every key under the guard refuses the user, at every access level, for create as well as open.
TEST_F(KeySecurityTest, GuardedKeyAndItsSubkeysRefuseTheUser) {
  EXPECT_EQ(Open("Software\\Vault", kKeyRead), kErrorAccessDenied);
  EXPECT_EQ(Open("Software\\Vault\\Data", kKeyQueryValue), kErrorAccessDenied);
  EXPECT_EQ(Open("Software\\Vault\\Data\\Deep", kKeyAllAccess), kErrorAccessDenied);
  RegKey out;
  EXPECT_EQ(RegCreateKey(RootKey(RegRoot::kCurrentUser), "Software\\Vault\\Data\\New",
                         kKeyAllAccess, &out),
            kErrorAccessDenied);
  // A tree deletion from above is refused whole: nothing goes.
  EXPECT_EQ(RegDeleteTree(RootKey(RegRoot::kCurrentUser), "Software\\Vault"), kErrorAccessDenied);
  RegKey software;
  ASSERT_EQ(Open("Software", kKeyAllAccess, &software), 0u);
  // Data inherits the guard, so deleting it from Software, a key the user can fully open, is still
  // refused and Deep survives.
  EXPECT_EQ(RegDeleteTree(software, "Vault\\Data"), kErrorAccessDenied);
  // READ_CONTROL succeeds because it is one of the owner's implicit rights, which proves the key
  // still exists.
  EXPECT_EQ(Open("Software\\Vault\\Data\\Deep", kReadControl), 0u);  // still there
  // The owner may still read and change the descriptor.
  EXPECT_EQ(Open("Software\\Vault", kWriteDac | kReadControl), 0u);
  // The owner's implicit WRITE_DAC reaches Data as well, because Data has the same owner.
  EXPECT_EQ(Open("Software\\Vault\\Data", kWriteDac), 0u);
}

TEST_F(KeySecurityTest, OpenedAccessListLetsTheUserDeleteAndRestoringGuardsAgain) {
  RegKey vault;
  // Vault's descriptor is saved before Data is changed, so it can be restored at the end.
  ASSERT_EQ(Open("Software\\Vault", kWriteDac | kReadControl, &vault), 0u);
  std::string saved;
  ASSERT_EQ(RegGetKeySecurity(vault, &saved), 0u);
  RegKey data;
  ASSERT_EQ(Open("Software\\Vault\\Data", kWriteDac, &data), 0u);
  // Data gets its own list that grants the user and SY full access, and Deep now inherits from
  // Data rather than from Vault.
  const std::string open = "D:(A;OICI;KA;;;" + me_ + ")(A;OICI;KA;;;SY)";
  ASSERT_EQ(RegSetKeySecurity(data, open), 0u);
  EXPECT_EQ(Open("Software\\Vault\\Data\\Deep", kKeyAllAccess), 0u);  // inherited from Data
  EXPECT_EQ(Open("Software\\Vault", kKeyQueryValue), kErrorAccessDenied);

  RegKey data_all;
  ASSERT_EQ(Open("Software\\Vault\\Data", kKeyAllAccess, &data_all), 0u);
  // With full access to Data, deleting its subtree Deep succeeds.
  EXPECT_EQ(RegDeleteTree(data_all, "Deep"), 0u);
  EXPECT_EQ(Open("Software\\Vault\\Data\\Deep", kKeyRead), kErrorFileNotFound);

  // Restoring Vault's saved descriptor guards Vault again, but Data keeps the explicit list set
  // above.
  ASSERT_EQ(RegSetKeySecurity(vault, saved), 0u);
  EXPECT_EQ(Open("Software\\Vault", kKeyQueryValue), kErrorAccessDenied);
  EXPECT_EQ(Open("Software\\Vault\\Data", kKeyQueryValue), 0u);  // keeps its own list
}

TEST_F(KeySecurityTest, MaximumAllowedGetsWhatIsGranted) {
  RegKey key;
  // The open succeeds with only what is granted, here the owner's implicit rights, so reading the
  // descriptor works while setting a value is denied.
  ASSERT_EQ(Open("Software\\Vault", 0x02000000, &key), 0u);
  EXPECT_EQ(RegSetDword(key, "x", 1), kErrorAccessDenied);
  std::string sddl;
  EXPECT_EQ(RegGetKeySecurity(key, &sddl), 0u);
}

// The guard is kept in the hive, so kst-reg running as a separate process is refused as well.
TEST_F(KeySecurityTest, OtherProcessesOfThePrefixSeeTheSameGuard) {
  testing::ToolResult result = testing::RunTool(
      {testing::ToolPath("kst-reg"), "query", "HKCU\\Software\\Vault\\Data\\Deep"}, prefix_.dir());
  EXPECT_NE(result.exit_code, 0) << result.output;
}

}  // namespace
}  // namespace kst::platform
