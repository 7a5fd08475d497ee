// Shell port: link files, command-line splitting, starting programs of the
// prefix and the shell's "open".
#include "platform/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

using testing::ReadHostFile;
using testing::TempPrefix;

// A program of the prefix: a script that writes its prefix, working folder
// and arguments, one per line, beside itself, then exits with code 3.
constexpr char kProbeScript[] =
    "#!/bin/sh\n"
    "out=\"$(dirname \"$0\")/probe-out.txt\"\n"
    "printf '%s\\n' \"$KESTREL_PREFIX\" \"$PWD\" \"$@\" > \"$out.tmp\"\n"
    "mv \"$out.tmp\" \"$out\"\n"
    "exit 3\n";

// Fixture that gives each test a temporary prefix; the probe helpers install into it and read from
// it.
class ShellTest : public ::testing::Test {
 protected:
  // Installs the probe as `windows_path` and returns the host path of its output.
  std::string InstallProbe(const std::string& windows_path) {
    // Maps the Windows path inside the prefix to its file on the host.
    const std::string host = prefix_.Host(windows_path);
    prefix_.WriteHostFile(host, kProbeScript);
    // Makes the script executable so the start functions can run it.
    chmod(host.c_str(), 0755);
    // The probe writes probe-out.txt beside itself, so the output path is the script's host folder
    // plus that name.
    return host.substr(0, host.find_last_of('/')) + "/probe-out.txt";
  }
  // Waits for a detached program's output (real time: it is a real process).
  std::string WaitForFile(const std::string& host) {
    // Polls up to 250 times at 20 ms each, about five seconds, then returns an empty string. An
    // empty read counts as not yet written. That is why the probe writes a temporary file and
    // renames it: a half-written output is never seen.
    for (int i = 0; i < 250; ++i) {
      std::string text = ReadHostFile(host);
      if (!text.empty()) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
  }
  TempPrefix prefix_;
};

// Round-trips a link whose fields hold spaces, quotes, "=" and a comma. Reading it back through a
// path in different case shows that lookup ignores case. The last check requires the file to start
// with a text header line ending in CRLF.
TEST_F(ShellTest, LinkKeepsEveryFieldVerbatim) {
  ShellLink link;
  link.target = "C:\\Program Files\\Kestrel\\KstApp.exe";
  link.arguments = "\"C:\\My Files\\a b.vxf\" login";
  link.working_dir = "C:\\Program Files\\Kestrel\\";
  link.description = "Kestrel = safe";
  link.icon_path = "C:\\icons,1.ico";
  link.icon_index = 4;
  ASSERT_TRUE(WriteShellLink("C:\\Kestrel.lnk", link));
  ShellLink read;
  ASSERT_TRUE(ReadShellLink("c:\\KESTREL.LNK", &read));
  EXPECT_EQ(read.target, link.target);
  EXPECT_EQ(read.arguments, link.arguments);
  EXPECT_EQ(read.working_dir, link.working_dir);
  EXPECT_EQ(read.description, link.description);
  EXPECT_EQ(read.icon_path, link.icon_path);
  EXPECT_EQ(read.icon_index, 4);
  EXPECT_EQ(ReadHostFile(prefix_.Host("C:\\Kestrel.lnk")).rfind("[KestrelShellLink]\r\n", 0), 0u);
}

// Each failure leaves its own last error: a missing parent folder, a field with a line break, a
// missing link file, and a file without the expected header.
TEST_F(ShellTest, LinkFailuresCarryTheirErrors) {
  ShellLink link;
  link.target = "C:\\a.exe";
  EXPECT_FALSE(WriteShellLink("C:\\No Such Folder\\a.lnk", link));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
  // A line break inside any field is refused, since fields are stored verbatim.
  link.arguments = "two\r\nlines";
  EXPECT_FALSE(WriteShellLink("C:\\a.lnk", link));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  ShellLink read;
  EXPECT_FALSE(ReadShellLink("C:\\missing.lnk", &read));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  prefix_.WriteHostFile(prefix_.Host("C:\\foreign.lnk"), "L\0\0\0binary link");
  EXPECT_FALSE(ReadShellLink("C:\\foreign.lnk", &read));
  EXPECT_EQ(GetLastError(), kErrorInvalidData);
}

// Spaces and tabs separate arguments. Quotes join text across spaces and glue to neighbouring
// text, so "a b"c becomes a bc. Backslashes stay literal unless a quote follows. Then 2n
// backslashes give n backslashes and the quote toggles quoting, while a backslash-quote gives a
// literal quote. "" gives an empty argument, and a doubled quote inside quotes gives one quote.
TEST(SplitCommandLineTest, FollowsTheRuntimesQuotingRules) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"", {}},
      {"  a  b\tc ", {"a", "b", "c"}},
      {"/s \"C:\\Program Files\\x.dll\"", {"/s", "C:\\Program Files\\x.dll"}},
      {"\"a b\"c d", {"a bc", "d"}},
      {"a\\\\b c\\d", {"a\\\\b", "c\\d"}},
      {"\"a\\\"b\"", {"a\"b"}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"\"\"", {""}},
      {"\"a\"\"b\"", {"a\"b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

// The probe writes, one per line, the prefix variable, its working folder and each argument. So
// the expected text shows that the prefix reaches the child's environment. It also shows that the
// working folder defaults to the program's own folder and that quoting is undone.
TEST_F(ShellTest, StartedProgramGetsThePrefixArgumentsAndFolder) {
  const std::string out = InstallProbe("C:\\Tools\\probe.exe");
  auto process = StartProcess("\"C:\\Tools\\probe.exe\" one \"two three\"");
  ASSERT_NE(process, nullptr);
  // Wait must return true within its bound, and ExitCode then reports the script's exit status, 3.
  ASSERT_TRUE(process->Wait(10'000));
  EXPECT_EQ(process->ExitCode(), 3u);
  EXPECT_EQ(ReadHostFile(out),
            prefix_.dir() + "\n" + prefix_.Host("C:\\Tools") + "\none\ntwo three\n");
}

// A bare name with no folder or extension is found in the system folder by adding ".exe". The
// second argument becomes the working folder.
TEST_F(ShellTest, BareNameIsFoundInTheSystemFolderWithExe) {
  const std::string out = InstallProbe(SystemFolder() + "\\probe.exe");
  ASSERT_TRUE(CreateDirectory("C:\\Work"));
  auto process = StartProcess("probe /x", "C:\\Work");
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(process->Wait(10'000));
  EXPECT_EQ(ReadHostFile(out), prefix_.dir() + "\n" + prefix_.Host("C:\\Work") + "\n/x\n");
}

// StartProcess returns null and sets the last error, while WinExec returns the error code itself.
// So both are checked against the same missing and unrunnable files.
TEST_F(ShellTest, ProgramsThatCannotStartSayWhy) {
  EXPECT_EQ(StartProcess("C:\\Tools\\missing.exe"), nullptr);
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  const std::string host = prefix_.Host("C:\\Tools\\garbage.exe");
  prefix_.WriteHostFile(host, std::string("\x7f"
                                          "ELG not really",
                                          14));
  chmod(host.c_str(), 0755);
  EXPECT_EQ(StartProcess("C:\\Tools\\garbage.exe"), nullptr);
  EXPECT_EQ(GetLastError(), kErrorBadExeFormat);
  EXPECT_EQ(WinExec("C:\\Tools\\garbage.exe", kSwHide), kErrorBadExeFormat);
  EXPECT_EQ(WinExec("C:\\Tools\\missing.exe", kSwHide), kErrorFileNotFound);
}

TEST_F(ShellTest, WinExecRunsWithoutAHandle) {
  const std::string out = InstallProbe("C:\\Tools\\probe.exe");
  // WinExec gives back no process handle, only a value above 31 on success, so the output file is
  // polled instead of waited on.
  EXPECT_GT(WinExec("C:\\Tools\\probe.exe detached", kSwHide), 31u);
  EXPECT_NE(WaitForFile(out).find("detached"), std::string::npos);
}

// Builds an association under the classes root. The extension key's default value names a class,
// and that class's shell\open\command holds the command template. The probe's lines show "%1"
// replaced by the document path and %* by the parameters.
TEST_F(ShellTest, OpenFollowsTheDocumentsAssociation) {
  const std::string out = InstallProbe("C:\\Tools\\viewer.exe");
  prefix_.WriteHostFile(prefix_.Host("C:\\Docs\\note.kst1"), "note");
  RegKey key;
  ASSERT_EQ(RegCreateKey(RootKey(RegRoot::kClassesRoot), ".kst1", kKeyAllAccess, &key), 0u);
  ASSERT_EQ(RegSetString(key, "", "kst1file"), 0u);
  ASSERT_EQ(RegCreateKey(RootKey(RegRoot::kClassesRoot), "kst1file\\shell\\open\\command",
                         kKeyAllAccess, &key),
            0u);
  ASSERT_EQ(RegSetString(key, "", "\"C:\\Tools\\viewer.exe\" \"%1\" %*"), 0u);
  // ShellExecute returns a value above 32 on success.
  EXPECT_GT(ShellExecute("open", "C:\\Docs\\note.kst1", "-p", "", kSwShowNormal), 32u);
  EXPECT_NE(WaitForFile(out).find("C:\\Docs\\note.kst1\n-p\n"), std::string::npos);
}

// An unknown extension gives kSeErrNoAssociation and a missing file gives kSeErrFileNotFound. With
// an empty verb, a program name is looked up in the given folder and run directly.
TEST_F(ShellTest, OpenReportsWhatIsMissing) {
  prefix_.WriteHostFile(prefix_.Host("C:\\Docs\\data.zzz9"), "x");
  EXPECT_EQ(ShellExecute("open", "C:\\Docs\\data.zzz9", "", "", kSwShowNormal),
            kSeErrNoAssociation);
  EXPECT_EQ(ShellExecute("open", "C:\\Docs\\gone.txt", "", "", kSwShowNormal), kSeErrFileNotFound);
  const std::string out = InstallProbe("C:\\Tools\\app.exe");
  EXPECT_GT(ShellExecute("", "app.exe", "hello", "C:\\Tools", kSwShowNormal), 32u);
  EXPECT_NE(WaitForFile(out).find("hello"), std::string::npos);
}

// When no association claims the document, "open" hands it to explorer.exe in the Windows folder.
// The path arrives as one argument despite its space, since the match takes the whole line.
TEST_F(ShellTest, OpenOfADocumentNoAssociationClaimsGoesToExplorer) {
  const std::string out = InstallProbe(WindowsFolder() + "\\explorer.exe");
  prefix_.WriteHostFile(prefix_.Host("C:\\Docs\\my notes.zzz9"), "x");
  EXPECT_GT(ShellExecute("open", "C:\\Docs\\my notes.zzz9", "", "", kSwShowNormal), 32u);
  EXPECT_NE(WaitForFile(out).find("\nC:\\Docs\\my notes.zzz9\n"), std::string::npos);
  // Other verbs still need an association.
  EXPECT_EQ(ShellExecute("print", "C:\\Docs\\my notes.zzz9", "", "", kSwShowNormal),
            kSeErrNoAssociation);
}

// The host desktop's opener: a stand-in xdg-open on the PATH records what it
// was handed.
class HostDesktopTest : public ShellTest {
 protected:
  // Puts a script named xdg-open first on PATH; it writes its arguments one per line and renames
  // the result so it appears whole. PATH, DISPLAY and WAYLAND_DISPLAY are saved first, because
  // setenv changes them for the whole test process.
  void SetUp() override {
    bin_ = prefix_.dir() + "/host-bin";
    prefix_.WriteHostFile(bin_ + "/xdg-open",
                          "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\"; mv \"$0.tmp\" \"$0.out\"\n");
    chmod((bin_ + "/xdg-open").c_str(), 0755);
    for (const char* name : {"PATH", "DISPLAY", "WAYLAND_DISPLAY"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("PATH", (bin_ + ":/usr/bin:/bin").c_str(), 1);
    // Removing WAYLAND_DISPLAY leaves DISPLAY alone to decide whether a display is present.
    unsetenv("WAYLAND_DISPLAY");
  }
  void TearDown() override {
    // A variable that was unset before the test is unset again, not set to an empty value.
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  std::string bin_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Without a display the call fails. With one, the opener receives the host path of the file. With
// no opener on PATH, it fails again.
TEST_F(HostDesktopTest, TheOpenerGetsTheHostPathOnlyWithADisplay) {
  prefix_.WriteHostFile(prefix_.Host("C:\\Secure\\a b.txt"), "x");
  unsetenv("DISPLAY");
  EXPECT_FALSE(OpenOnHostDesktop("C:\\Secure"));
  setenv("DISPLAY", ":99", 1);
  EXPECT_TRUE(OpenOnHostDesktop("C:\\Secure\\a b.txt"));
  EXPECT_EQ(WaitForFile(bin_ + "/xdg-open.out"), prefix_.Host("C:\\Secure\\a b.txt") + "\n");
  setenv("PATH", (prefix_.dir() + "/nowhere").c_str(), 1);
  EXPECT_FALSE(OpenOnHostDesktop("C:\\Secure"));
}

}  // namespace
}  // namespace kst::platform
