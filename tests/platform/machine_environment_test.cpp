// The Windows environment of the emulated user and its host overrides.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/machine.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

// Checks GetEnvironmentVariable against a machine created for user bob. The per-user folders
// follow the profile, names match in any case, and unknown or empty names give an empty string. A
// host variable named KESTREL_ENV_ followed by a name replaces just that one variable for as long
// as it is set.
TEST(MachineEnvironment, DescribesTheUsersFolders) {
  testing::TempPrefix prefix({.prefix = "", .user = "bob"});
  const struct {
    const char* name;
    std::string value;
  } cases[] = {
      {"TMP", "C:\\Documents and Settings\\bob\\Local Settings\\Temp"},
      {"TEMP", "C:\\Documents and Settings\\bob\\Local Settings\\Temp"},
      {"windir", "C:\\Windows"},
      {"SystemRoot", "C:\\Windows"},
      {"USERPROFILE", "C:\\Documents and Settings\\bob"},
      {"APPDATA", "C:\\Documents and Settings\\bob\\Application Data"},
      {"USERNAME", "bob"},
      {"COMPUTERNAME", Machine().computer_name},
      {"ProgramFiles", "C:\\Program Files"},
      {"NoSuchVariable", ""},
      {"", ""},
  };
  // COMPUTERNAME is compared with the loaded machine's own name rather than a literal; the last
  // two rows expect an empty string, not a failure.
  for (const auto& c : cases) EXPECT_EQ(GetEnvironmentVariable(c.name), c.value) << c.name;
}

TEST(MachineEnvironment, NamesHaveNoCase) {
  testing::TempPrefix prefix;
  EXPECT_EQ(GetEnvironmentVariable("WINDIR"), "C:\\Windows");
  EXPECT_EQ(GetEnvironmentVariable("WinDir"), "C:\\Windows");
  EXPECT_EQ(GetEnvironmentVariable("temp"), GetEnvironmentVariable("TEMP"));
}

TEST(MachineEnvironment, HostVariableOverrides) {
  testing::TempPrefix prefix;
  // The host names keep their own case, yet each applies to any spelling of the name asked for;
  // TMP stays unaffected.
  setenv("KESTREL_ENV_TEMP", "D:\\Scratch", 1);
  setenv("KESTREL_ENV_windir", "C:\\WINNT", 1);
  EXPECT_EQ(GetEnvironmentVariable("TEMP"), "D:\\Scratch");
  EXPECT_EQ(GetEnvironmentVariable("Temp"), "D:\\Scratch");
  EXPECT_EQ(GetEnvironmentVariable("windir"), "C:\\WINNT");
  EXPECT_NE(GetEnvironmentVariable("TMP"), "D:\\Scratch");
  unsetenv("KESTREL_ENV_TEMP");
  unsetenv("KESTREL_ENV_windir");
  // Once the host variable is removed, the machine's own value comes back.
  EXPECT_NE(GetEnvironmentVariable("TEMP"), "D:\\Scratch");
}

}  // namespace
}  // namespace kst::platform
