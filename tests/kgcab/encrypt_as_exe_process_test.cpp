// "Encrypt As *.exe" from the context menu to the recipient: explorer.exe
// invokes the menu command, KstApp.exe takes the hand-off, asks through the
// scripted view and packs on its worker; kgcab.exe gives the files back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "securefolder/sfx_format.h"
#include "tests/support/installed_suite.h"
#include "tests/support/running_program.h"

namespace kst {
namespace {

namespace fs = std::filesystem;
using platform::RegRoot;
using testing::HostTree;
using testing::ReadHostFile;
using testing::RunTool;
using testing::WaitFor;

constexpr char kInstall[] = "C:\\Program Files\\Kestrel\\";
// Written as the default value of each context menu handler key below.
constexpr char kMenuClsid[] = "{A8C3260D-CC09-49D3-9CBB-B2041537722A}";
// The password the script types twice; kgcab must accept it and reject a one-character change.
constexpr char kPassword[] = "correct horse 7";

// Copies four bytes at a byte offset into a uint32_t in the host's byte order; memcpy avoids an
// unaligned read. The caller keeps at + 4 within bytes.
uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

class EncryptAsExeTest : public testing::InstalledSuiteTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InstalledSuiteTest::SetUp());
    // Scripted answers: the save dialog names the output file, the self-extract dialog gets a
    // description and the password twice, and the box captioned "OK!" is accepted.
    WriteScript(
        "dialog:SaveFile => IDOK edit=\"C:\\\\Share\\\\for Ann.exe\"\n"
        "dialog:SelfExtract => IDOK edit=\"Photos of the trip\" "
        "edit=\"correct horse 7\" edit=\"correct horse 7\"\n"
        "caption:\"OK!\" => IDOK\n");
    // regsvr32 with /s registers the menu DLL without dialogs; exit code 0 is required before
    // anything else runs.
    ASSERT_EQ(RunScripted({prefix_.Host("C:\\Windows\\system32\\regsvr32.exe"), "/s",
                           std::string(kInstall) + "KstCtrl.dll"})
                  .exit_code,
              0);
    // The handler is registered for any file, for directories and for drives, so the command
    // appears for every kind of selected item.
    for (const char* kind : {"*", "directory", "drive"}) {
      ASSERT_TRUE(core::WriteRegString(
          RegRoot::kClassesRoot, std::string(kind) + "\\shellex\\ContextMenuHandlers\\A1kstctrl",
          "", kMenuClsid));
    }
    // Waits up to 15 s for the app's first panel before the menu is used.
    ASSERT_NO_FATAL_FAILURE(StartAppAtFirstPanel(15'000));
    password_file_ = prefix_.dir() + "/password.txt";
  }
  // The password file is rewritten on each call, since one file serves both the wrong and the
  // right attempt.
  testing::ToolResult Kgcab(const std::string& password, const std::string& to) {
    prefix_.WriteHostFile(password_file_, password + "\n");
    return RunTool({prefix_.Host(std::string(kInstall) + "kgcab.exe"), "--password-file",
                    password_file_, "--to", to, "C:\\Share\\for Ann.exe"},
                   prefix_.dir());
  }

  std::string password_file_;
};

TEST_F(EncryptAsExeTest, FromTheMenuToTheRecipient) {
  // The explicit length of 13 keeps the embedded NUL; without it the content would end there.
  prefix_.Put("C:\\Trip\\Photos\\beach day.jpg", std::string("\xff\xd8 sand \0 sea", 13));
  prefix_.Put("C:\\Trip\\Photos\\Grüße.txt", "from the coast");
  // An empty subfolder, which must come back as a folder entry.
  fs::create_directories(prefix_.Host("C:\\Trip\\Photos\\to sort"));
  prefix_.Put("C:\\Trip\\route.txt", "north, then west");
  fs::create_directories(prefix_.Host("C:\\Share"));
  // The program registers its menu again at every start.
  ASSERT_TRUE(WaitFor(
      [&] {
        // Polls the shell's menu listing for a file, for up to 10 s, until the command shows.
        return RunScripted(
                   {prefix_.Host("C:\\Windows\\explorer.exe"), "/menu", "C:\\Trip\\route.txt"})
                   .output.find("Encrypt As *.exe") != std::string::npos;
      },
      10'000));
  // The command is invoked on a folder and a file together, so both end up in one executable.
  const auto invoked = RunScripted({prefix_.Host("C:\\Windows\\explorer.exe"), "/invoke",
                                    "Encrypt As *.exe", "C:\\Trip\\Photos", "C:\\Trip\\route.txt"});
  ASSERT_EQ(invoked.exit_code, 0) << invoked.output;
  ASSERT_TRUE(WaitFor(
      [&] {
        // The transcript records every shown dialog; the success message marks the end of packing,
        // waited for up to a minute.
        return ReadHostFile(transcript_).find("successfully created") != std::string::npos;
      },
      60'000))
      << ReadHostFile(transcript_);

  const std::string exe = prefix_.Get("C:\\Share\\for Ann.exe");
  ASSERT_GT(exe.size(), 10u);
  // The file ends in a fixed marker preceded by a 4-byte count, here 2: the header file and the
  // archive.
  EXPECT_EQ(exe.substr(exe.size() - 10), "!QXRN_SFX!");
  EXPECT_EQ(U32At(exe, exe.size() - 14), 2u);
  // The first appended file starts where the extractor ends.
  const std::string stub = prefix_.Get(std::string(kInstall) + "kgcab.exe");
  // The extractor's own bytes come first, unchanged.
  EXPECT_EQ(exe.compare(0, stub.size(), stub), 0);
  EXPECT_EQ(U32At(exe, stub.size()), 532u);
  EXPECT_EQ(U32At(exe, stub.size() + 4), 6662u);

  // A wrong password exits with 1 and must not create the target folder.
  const auto wrong = Kgcab("correct horse 8", "C:\\Wrong");
  EXPECT_EQ(wrong.exit_code, 1) << wrong.output;
  EXPECT_FALSE(prefix_.Exists("C:\\Wrong"));

  const auto right = Kgcab(kPassword, "C:\\Back");
  ASSERT_EQ(right.exit_code, 0) << right.output;
  // The expected tree keeps the folder under its own name, "Photos/" as its entry, plus route.txt
  // at the top.
  std::map<std::string, std::string> expected;
  for (const auto& [name, content] : HostTree(prefix_.Host("C:\\Trip\\Photos")))
    expected["Photos/" + name] = content;
  expected["Photos/"] = "";
  expected["route.txt"] = "north, then west";
  EXPECT_EQ(HostTree(prefix_.Host("C:\\Back")), expected);
  // Nothing of the packing stays behind in the program's folder.
  EXPECT_FALSE(prefix_.Exists(std::string(kInstall) + "kst_tmp"));
}

}  // namespace
}  // namespace kst
