// The companions as their host programs run them in a prefix made by
// kst-setup: registration through regsvr32.exe, the context menu through
// explorer.exe, the website check through iexplore.exe, with KstApp.exe
// taking the requests over when it runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "tests/support/installed_suite.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/running_program.h"

namespace kst {
namespace {

using platform::RegRoot;
using testing::ReadHostFile;
using testing::RunTool;
using testing::ToolPath;
using testing::WaitFor;

// The install folder ends in a backslash so file names append directly, as in kInstall +
// "KstCtrl.dll".
constexpr char kInstall[] = "C:\\Program Files\\Kestrel\\";
// Windows paths of the host programs inside the prefix; prefix_.Host turns each into the host path
// that is run.
constexpr char kRegsvr32[] = "C:\\Windows\\system32\\regsvr32.exe";
constexpr char kExplorer[] = "C:\\Windows\\explorer.exe";
constexpr char kIexplore[] = "C:\\Program Files\\Internet Explorer\\iexplore.exe";
// Class IDs the registration writes under CLSID; the tests compare them only as text.
constexpr char kMenuClsid[] = "{A8C3260D-CC09-49D3-9CBB-B2041537722A}";
constexpr char kHelperClsid[] = "{F081D70D-477F-11D9-95EC-004095356F63}";
// Ends in a backslash so a class ID appends directly to name its entry under the local machine
// root.
constexpr char kHelpersKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\";

// Each test starts from an installed prefix; SetUp adds the answer script: dialogs 1152 and 1153
// get IDOK with radio 1, dialog 102 gets IDOK every time it shows, the uninstall question gets
// IDYES and the restart question IDNO.
class CompanionsTest : public testing::InstalledSuiteTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InstalledSuiteTest::SetUp());
    WriteScript(
        "dialog:1152 => IDOK radio=1\n"
        "dialog:1153 => IDOK radio=1\n"
        "dialog:102 => IDOK always\n"
        "text:\"uninstall Kestrel now\" => IDYES\n"
        "text:\"restart your computer\" => IDNO\n");
  }

  // Prepends the host path of regsvr32.exe and runs it through RunScripted, so the answer script
  // applies; Explorer does the same for explorer.exe.
  testing::ToolResult Regsvr32(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {prefix_.Host(kRegsvr32)};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunScripted(argv);
  }
  testing::ToolResult Explorer(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {prefix_.Host(kExplorer)};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunScripted(argv);
  }
  // With fetch, "/fetch" goes before the URL and the output gains a "fetched" line with status and
  // size once the page loads.
  testing::ToolResult Browse(const std::string& url, bool fetch = false) {
    if (fetch) return RunScripted({prefix_.Host(kIexplore), "/fetch", url});
    return RunScripted({prefix_.Host(kIexplore), url});
  }

  // The servers registered; the shell's handler keys come from kst-setup.
  void RegisterCompanions() {
    // A failed ASSERT here ends only this helper; the calling test goes on.
    ASSERT_EQ(Regsvr32({"/s", std::string(kInstall) + "KstCtrl.dll"}).exit_code, 0);
    ASSERT_EQ(Regsvr32({"/s", std::string(kInstall) + "KgBho.dll"}).exit_code, 0);
  }
  bool KeyExists(RegRoot root, const std::string& path) {
    platform::RegKey key;
    return platform::RegOpenKey(platform::RootKey(root), path, platform::kKeyRead, &key) == 0;
  }

  // Starts KstApp.exe with website checking on and waits until it is up.
  void StartKstApp() {
    // The setting is written before the program starts, and the wait then allows up to 15000 ms
    // for website checking to come on.
    ASSERT_TRUE(core::SetIntSetting(core::kSettingsSection, core::setting::kCkrl, 1));
    ASSERT_NO_FATAL_FAILURE(StartApp());
    ASSERT_TRUE(testing::WaitForWebsiteChecking(15'000))
        << "KstApp.exe did not switch website checking on";
  }
};

// After both registrations each listed value must hold its text, an empty name meaning the key's
// default value, and the helper must appear among the local machine's browser helper entries; /u
// must then remove the class keys, the version-independent menu ProgID, the versioned helper
// ProgID and that entry.
TEST_F(CompanionsTest, Regsvr32RegistersAndUnregistersBothServers) {
  ASSERT_EQ(Regsvr32({"/s", std::string(kInstall) + "KstCtrl.dll"}).exit_code, 0);
  ASSERT_EQ(Regsvr32({"/s", std::string(kInstall) + "KgBho.dll"}).exit_code, 0);
  struct Expected {
    RegRoot root;
    std::string key, name, text;
  };
  const std::string menu = std::string("CLSID\\") + kMenuClsid;
  const std::string helper = std::string("CLSID\\") + kHelperClsid;
  const Expected expected[] = {
      {RegRoot::kClassesRoot, menu, "", "CKSTctrlMenu Class"},
      {RegRoot::kClassesRoot, menu + "\\InprocServer32", "", std::string(kInstall) + "KstCtrl.dll"},
      {RegRoot::kClassesRoot, menu + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {RegRoot::kClassesRoot, menu + "\\ProgID", "", "KstCtrl.CKSTctrlMenu.1"},
      {RegRoot::kClassesRoot, menu + "\\TypeLib", "", "{A632B607-C9D0-41EB-9F66-AEE184EA5656}"},
      {RegRoot::kClassesRoot, "KstCtrl.CKSTctrlMenu\\CurVer", "", "KstCtrl.CKSTctrlMenu.1"},
      {RegRoot::kClassesRoot, "TypeLib\\{A632B607-C9D0-41EB-9F66-AEE184EA5656}\\1.0", "",
       "KstCtrl 1.0 Type Library"},
      {RegRoot::kClassesRoot, helper, "", "DarAvOD Class"},
      {RegRoot::kClassesRoot, helper + "\\InprocServer32", "", std::string(kInstall) + "KgBho.dll"},
      {RegRoot::kClassesRoot, helper + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {RegRoot::kClassesRoot, helper + "\\VersionIndependentProgID", "", "KgBho.DarAvOD"},
      {RegRoot::kClassesRoot, "KgBho.DarAvOD\\CurVer", "", "KgBho.DarAvOD.1"},
      {RegRoot::kClassesRoot, "KgBho.DarAvOD.1\\CLSID", "", kHelperClsid},
      {RegRoot::kClassesRoot, helper + "\\TypeLib", "", "{F081D700-477F-11D9-95EC-004095356F63}"},
  };
  for (const Expected& e : expected)
    EXPECT_EQ(core::ReadRegString(e.root, e.key, e.name), e.text) << e.key << " " << e.name;
  EXPECT_TRUE(KeyExists(RegRoot::kLocalMachine, std::string(kHelpersKey) + kHelperClsid));

  ASSERT_EQ(Regsvr32({"/u", "/s", std::string(kInstall) + "KstCtrl.dll"}).exit_code, 0);
  ASSERT_EQ(Regsvr32({"/u", "/s", std::string(kInstall) + "KgBho.dll"}).exit_code, 0);
  for (const std::string& gone : {menu, helper, std::string("KstCtrl.CKSTctrlMenu"),
                                  std::string("KgBho.DarAvOD.1")})
    EXPECT_FALSE(KeyExists(RegRoot::kClassesRoot, gone)) << gone;
  EXPECT_FALSE(KeyExists(RegRoot::kLocalMachine, std::string(kHelpersKey) + kHelperClsid));
}

TEST_F(CompanionsTest, TheBrowserHelperStaysOutOfTheShell) {
  // regsvr32 under the shell's name stands for any program called explorer.exe.
  std::filesystem::create_directories(prefix_.Host("C:\\Tools"));
  std::filesystem::copy_file(prefix_.Host(kRegsvr32), prefix_.Host("C:\\Tools") + "/explorer.exe");
  const auto refused = RunScripted(
      {prefix_.Host("C:\\Tools") + "/explorer.exe", "/s", std::string(kInstall) + "KgBho.dll"});
  // Loading KgBho.dll into a copy of regsvr32.exe named explorer.exe under C:\Tools must end with
  // exit code 3.
  EXPECT_EQ(refused.exit_code, 3) << refused.output;
}

TEST_F(CompanionsTest, ExplorerShowsTheCommandsForEachSelection) {
  prefix_.WriteHostFile(prefix_.Host("C:\\Work\\a.txt"), "a");
  // Installed but not yet registered: an empty menu that says why.
  const auto unregistered = Explorer({"/menu", "C:\\Work\\a.txt"});
  EXPECT_EQ(unregistered.exit_code, 0);
  EXPECT_NE(unregistered.output.find(std::string(kMenuClsid) + " cannot be loaded"),
            std::string::npos)
      << unregistered.output;
  RegisterCompanions();
  prefix_.WriteHostFile(prefix_.Host("C:\\Work\\b.vxf"), "not sealed");
  std::filesystem::create_directories(prefix_.Host("C:\\Work\\Folder"));
  // The file menu shared by the cases; the decrypt line is added only for a single folder or a
  // single .vxf file, whatever its content, and a drive root gets the scan command alone.
  const std::string file =
      "----------\nKestrel\n    Scan with Kestrel\n    Encrypt As *.exe\n    Securely Delete\n";
  const std::string decrypt = "    Decrypt with Secure Folder\n";
  struct Case {
    std::vector<std::string> args;
    std::string menu;
  };
  // A selection mixing a .vxf with another file loses the decrypt line, and the host path of a.txt
  // gives the same menu as its Windows path.
  const Case cases[] = {
      {{"C:\\Work\\a.txt"}, file + "----------\n"},
      {{"C:\\Work\\Folder"}, file + decrypt + "----------\n"},
      {{"C:\\Work\\b.vxf"}, file + decrypt + "----------\n"},
      {{"C:\\Work\\a.txt", "C:\\Work\\b.vxf"}, file + "----------\n"},
      {{"C:\\"}, "----------\nKestrel\n    Scan with Kestrel\n----------\n"},
      {{prefix_.Host("C:\\Work\\a.txt")}, file + "----------\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"/menu"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto shown = Explorer(args);
    // c.args[0] names the failing case in the message.
    EXPECT_EQ(shown.exit_code, 0) << c.args[0];
    EXPECT_EQ(shown.output, c.menu) << c.args[0];
  }
  // A missing file and an unknown command both exit 2, with the output naming the item.
  const auto missing = Explorer({"/menu", "C:\\Work\\nothing.txt"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.output.find("nothing.txt"), std::string::npos);
  const auto unknown = Explorer({"/invoke", "Fly Away", "C:\\Work\\a.txt"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_NE(unknown.output.find("Fly Away"), std::string::npos);
}

// Without KstApp.exe running, a browse exits 0 first with no setting and again once kIwdlState is
// 1 under the user's settings key: the navigation opens after the wait and no dialog reaches the
// transcript.
TEST_F(CompanionsTest, WithoutTheMainProgramNavigationsGoOnAfterTheWait) {
  RegisterCompanions();
  const auto off = Browse("http://malware-drop.example.org/");
  EXPECT_EQ(off.exit_code, 0) << off.output;
  ASSERT_TRUE(core::WriteRegDword(RegRoot::kCurrentUser, core::kSettingsKey,
                                 core::setting::kIwdlState, 1));
  const auto unanswered = Browse("http://malware-drop.example.org/");
  EXPECT_EQ(unanswered.exit_code, 0) << unanswered.output;
  EXPECT_EQ(unanswered.output,
            "opened http://malware-drop.example.org/\n  recorded in history, typed\n");
  EXPECT_EQ(ReadHostFile(transcript_), "") << "no warning without an answer";
}

TEST_F(CompanionsTest, TheMenuCommandsReachTheMainProgram) {
  // KstCtrl.dll is left to the program, which registers it at every start
  // after dropping the handler keys: the menu shows only once that is done.
  StartKstApp();
  // The space in the name checks that the path reaches the program whole, as the transcript must
  // show it.
  const std::string victim = "C:\\Work\\secret report.txt";
  prefix_.WriteHostFile(prefix_.Host(victim), "very secret");
  // The suspect folder holds the standard EICAR test string and an ordinary letter; only the first
  // may appear in the scan results.
  prefix_.WriteHostFile(prefix_.Host("C:\\Suspect\\eicar.com"),
                        "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*");
  prefix_.WriteHostFile(prefix_.Host("C:\\Suspect\\letter.txt"), "Dear reader");
  // Polls the menu for up to 30000 ms, since the commands show only after the program has
  // registered KstCtrl.dll.
  ASSERT_TRUE(WaitFor(
      [&] { return Explorer({"/menu", victim}).output.find("Securely Delete") != std::string::npos; },
      30'000));

  // The file must be gone within 20000 ms, and the transcript must show dialog 1153 and the file
  // name.
  const auto deleted = Explorer({"/invoke", "Securely Delete", victim});
  ASSERT_EQ(deleted.exit_code, 0) << deleted.output;
  EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists(prefix_.Host(victim)); }, 20'000));
  const std::string transcript = ReadHostFile(transcript_);
  EXPECT_NE(transcript.find("\"dialog\":\"1153\""), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("secret report.txt"), std::string::npos) << transcript;

  const auto scanned = Explorer({"/invoke", "Scan with Kestrel", "C:\\Suspect"});
  ASSERT_EQ(scanned.exit_code, 0) << scanned.output;
  // Results land in ScanResult3.txt in the install folder, the detected file written as its path
  // followed by ';'; the transcript is printed if that line never appears.
  const std::string results = prefix_.Host(std::string(kInstall) + "ScanResult3.txt");
  EXPECT_TRUE(WaitFor(
      [&] { return ReadHostFile(results).find("C:\\Suspect\\eicar.com;") != std::string::npos; },
      20'000))
      << ReadHostFile(transcript_);
  // letter.txt must be absent, checked only after the EICAR line has appeared.
  EXPECT_EQ(ReadHostFile(results).find("letter.txt"), std::string::npos);
}

TEST_F(CompanionsTest, TheBrowserWarnsBeforeListedSitesAndStaysAway) {
  RegisterCompanions();
  // The sample list and a site on this machine's loopback, to fetch from.
  testing::LoopbackHttpServer server;
  server.Set("/listed", testing::HttpAnswer::Text("bad"));
  testing::HttpAnswer fine = testing::HttpAnswer::Text("hello");
  // One persistent cookie with Max-Age and one session cookie, so the fetch has cookies to record.
  fine.headers = {"Set-Cookie: visitor=7; Max-Age=86400", "Set-Cookie: session=1"};
  server.Set("/fine", fine);
  // The source is the sample list from the source tree plus one line, "3 " and the loopback
  // /listed URL, built by kst-dbtool into kgdownload\kgwseed.dat before KstApp.exe starts.
  const std::string source = prefix_.dir() + "/websites.txt";
  prefix_.WriteHostFile(source, ReadHostFile(KESTREL_SOURCE_DIR "/data/db/websites.txt") + "3 " +
                                    server.Url("/listed") + "\n");
  const auto built = RunTool({ToolPath("kst-dbtool"), "build-web", source,
                              prefix_.Host(std::string(kInstall) + "kgdownload\\kgwseed.dat")},
                             prefix_.dir());
  ASSERT_EQ(built.exit_code, 0) << built.output;
  StartKstApp();
  struct Case {
    const char* url;
    bool listed;
  };
  const Case cases[] = {
      {"http://malware-drop.example.org/download", true},
      {"http://www.malware-drop.example.org/", true},
      {"https://secure-banking-login.example.com.accounts.example.net/", true},
      {"http://example.com/", false},
      {"ftp://malware-drop.example.org/", false},
  };
  for (const Case& c : cases) {
    // before marks the transcript's length so only the dialogs shown for this URL are checked.
    // Listed URLs exit 1 as cancelled with dialog 102; the others exit 0, opened and recorded. The
    // www host under a listed domain is caught, while the ftp scheme on that domain passes.
    const size_t before = ReadHostFile(transcript_).size();
    const auto browsed = Browse(c.url);
    EXPECT_EQ(browsed.exit_code, c.listed ? 1 : 0) << c.url << "\n" << browsed.output;
    EXPECT_EQ(browsed.output, c.listed ? "cancelled " + std::string(c.url) + "\n"
                                       : "opened " + std::string(c.url) +
                                             "\n  recorded in history, typed\n");
    const std::string shown = ReadHostFile(transcript_).substr(before);
    EXPECT_EQ(shown.find("\"dialog\":\"102\"") != std::string::npos, c.listed) << c.url << shown;
  }
  EXPECT_NE(ReadHostFile(transcript_).find("Warning! This is a Dangerous Website!"),
            std::string::npos);

  // A page is fetched only when the navigation goes on.
  EXPECT_EQ(Browse(server.Url("/listed"), true).exit_code, 1);
  // The cancelled fetch must never reach the server, leaving zero requests for /listed.
  EXPECT_EQ(server.RequestCount("/listed"), 0u);
  const auto fetched = Browse(server.Url("/fine"), true);
  // "hello" is 5 bytes; the fetched page is recorded in history, typed, cache and cookies, with
  // exactly one request.
  EXPECT_EQ(fetched.output, "opened " + server.Url("/fine") +
                                "\n  fetched 200, 5 bytes\n"
                                "  recorded in history, typed, cache, cookies\n");
  EXPECT_EQ(server.RequestCount("/fine"), 1u);

  // The visits' traces, for the cleaning to find; a cancelled one leaves none.
  const auto listed = RunTool({ToolPath("kst-traces"), "list"}, prefix_.dir());
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  for (const std::string& expected :
       {"history " + server.Url("/fine"), "cache " + server.Url("/fine") + " -> ",
        std::string("history http://example.com/"), std::string("cookie ")})
    EXPECT_NE(listed.output.find(expected), std::string::npos) << expected << "\n" << listed.output;
  EXPECT_EQ(listed.output.find("/listed"), std::string::npos) << listed.output;
  EXPECT_EQ(listed.output.find("malware-drop.example.org/download"), std::string::npos)
      << listed.output;
}

TEST_F(CompanionsTest, DesktopActionsComeWithSetupOnRequestAndGoWithTheUninstall) {
  const std::string data = prefix_.dir() + "/xdg-data";
  // kst-setup writes the desktop actions under the XDG_DATA_HOME it is given, one being a nautilus
  // script that calls the prefix's explorer.exe.
  const auto setup = RunTool({ToolPath("kst-setup"), "--desktop-actions"}, prefix_.dir(),
                             {{"XDG_DATA_HOME", data}});
  ASSERT_EQ(setup.exit_code, 0) << setup.output;
  const std::string script = data + "/nautilus/scripts/Kestrel/Securely Delete";
  ASSERT_TRUE(std::filesystem::exists(script));
  EXPECT_NE(ReadHostFile(script).find(prefix_.Host(kExplorer)), std::string::npos);

  StartKstApp();
  // The scripted uninstall answers its question with IDYES and the restart with IDNO; the running
  // instance must end within 10000 ms, the handler key and menu class must be gone, and no regular
  // file may remain under the data folder, though directories may.
  const auto uninstall =
      RunScripted({prefix_.Host(std::string(kInstall) + "KstApp.exe"), "uninstall"});
  EXPECT_EQ(uninstall.exit_code, 0) << uninstall.output;
  ASSERT_TRUE(app_->Wait(10'000)) << "the running instance did not end";
  EXPECT_FALSE(KeyExists(RegRoot::kClassesRoot, "*\\shellex\\ContextMenuHandlers\\A1kstctrl"));
  EXPECT_FALSE(KeyExists(RegRoot::kClassesRoot, std::string("CLSID\\") + kMenuClsid));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

}  // namespace
}  // namespace kst
