// Start-up, exit and uninstall of the program, in-process on the
// virtual-time loop.
#include "app/startup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "app/install_registration.h"
#include "app/uninstall.h"
#include "core/delete_at_restart.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "core/statistics.h"
#include "platform/files.h"
#include "platform/power.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/sync.h"
#include "tests/app/kstapp_fixture.h"

namespace kst::app {
namespace {

using platform::RegRoot;
using testing::KstAppTest;
using testing::ReadHostFile;

using StartupTest = KstAppTest;

// This is the installed executable's path. It is the expected value in the Run entry, the file
// association, the icon and every program shortcut.
const std::string kExe = std::string(testing::kInstallDir) + "\\KstApp.exe";

std::string DefaultValue(RegRoot root, const std::string& key) {
  // The empty value name reads a key's default value. A missing key or value gives "", and the
  // uninstall checks rely on that.
  return core::ReadRegString(root, key, "");
}

TEST_F(StartupTest, StartsUpInOrderRegistersTheInstallationAndEndsOnQuit) {
  // With kPps on before start-up, the expected call list includes PpsUiInit and the kPwdProtect
  // statistic reads 1.
  core::SetIntSetting(core::kSettingsSection, core::setting::kPps, 1);
  KstApp program(app_, features_, &tray_view_, panel_);
  ASSERT_TRUE(program.StartUp(""));
  // The vector comparison checks both the feature calls and their exact order during start-up.
  EXPECT_EQ(features_.calls,
            (std::vector<std::string>{"InstallMonitor", "PpsUiInit", "ShowStartupDialog",
                                      "LoadThreatDatabase", "HandleTrackingCookies",
                                      "LoadWebsiteDatabase"}));
  EXPECT_EQ(core::ReadStatistic(core::setting::kPwdProtect), 1);
  int32_t start = 0;
  // Only the presence of both report-time settings is checked: start-up must have written them,
  // whatever their values.
  EXPECT_TRUE(core::GetIntSetting(core::kSettingsSection, core::setting::kReportTime, &start));
  EXPECT_TRUE(core::GetIntSetting(core::kSettingsSection, core::setting::kReportTime1, &start));

  // Installation facts the program repairs at every start.
  EXPECT_EQ(core::ReadRegString(RegRoot::kLocalMachine, kRunKey, kRunValue), "\"" + kExe + "\"");
  EXPECT_EQ(DefaultValue(RegRoot::kClassesRoot, ".vxf"), "vxffile");
  EXPECT_EQ(DefaultValue(RegRoot::kClassesRoot, "vxffile"), "vxf file type");
  EXPECT_EQ(DefaultValue(RegRoot::kClassesRoot, "vxffile\\DefaultIcon"), kExe + ",1");
  EXPECT_EQ(DefaultValue(RegRoot::kClassesRoot, "vxffile\\shell\\open\\command"),
            "\"" + kExe + "\" \"%1\"");
  EXPECT_EQ(DefaultValue(RegRoot::kClassesRoot, "vxffile\\shellex\\IconHandler"),
            kIconHandlerClsid);
  const ShortcutPlaces places = KestrelShortcutPlaces();
  // Every program shortcut must start the executable with the login argument. Its working
  // directory is the install directory with a trailing backslash.
  for (const std::string& link_path : places.program_links) {
    platform::ShellLink link;
    ASSERT_TRUE(platform::ReadShellLink(link_path, &link)) << link_path;
    EXPECT_EQ(link.target, kExe);
    EXPECT_EQ(link.arguments, "login");
    EXPECT_EQ(link.working_dir, std::string(testing::kInstallDir) + "\\");
  }
  for (const std::string& link_path : places.uninstall_links) {
    platform::ShellLink link;
    ASSERT_TRUE(platform::ReadShellLink(link_path, &link)) << link_path;
    EXPECT_EQ(link.arguments, "uninstall");  // no uninstall.exe: the program itself
  }

  // The quit word is handed off before RunPanel, so the panel's poll ends the run. Exit must then
  // release the instance mutex, which the fresh Create below proves by owning it without finding
  // it already existing.
  SetHandOff(core::setting::kCmdLine, "quit");
  program.RunPanel();
  program.Exit();
  // The mutex is free again.
  auto mutex = platform::NamedMutex::Create(kInstanceMutexName);
  EXPECT_TRUE(mutex->owned());
  EXPECT_FALSE(mutex->already_exists());
}

TEST_F(StartupTest, SecondInstanceHandsOverItsCommandLineAndEnds) {
  // Holding the instance mutex here makes StartUp see another running instance.
  auto running = platform::NamedMutex::Create(kInstanceMutexName);
  ASSERT_TRUE(running->owned());
  KstApp program(app_, features_, &tray_view_, panel_);
  // StartUp returns false and hands the command line over through kCmdLine. No feature is called
  // and the Run value is never written, so the repair of the installation happens only in the
  // first instance.
  EXPECT_FALSE(program.StartUp("\"C:\\some file.vxf\""));
  EXPECT_TRUE(program.handed_over());
  program.Exit();
  EXPECT_EQ(HandOff(core::setting::kCmdLine), "\"C:\\some file.vxf\"");
  EXPECT_TRUE(features_.calls.empty());  // no panel work at all
  EXPECT_EQ(core::ReadRegString(RegRoot::kLocalMachine, kRunKey, kRunValue), "");
}

TEST_F(StartupTest, MissingBrowserKeyEndsWithTheSystemsText) {
  // A return of 0 means the delete succeeded. Without this browser key StartUp fails after exactly
  // one Warning! message box that carries the system's text for a missing file.
  ASSERT_EQ(platform::RegDeleteTree(platform::RootKey(RegRoot::kCurrentUser),
                                    "Software\\Microsoft\\Internet Explorer"),
            0u);
  KstApp program(app_, features_, &tray_view_, panel_);
  EXPECT_FALSE(program.StartUp(""));
  const auto transcript = Transcript();
  ASSERT_EQ(transcript.size(), 1u);
  EXPECT_NE(transcript[0].find("\"caption\":\"Warning!\""), std::string::npos) << transcript[0];
  EXPECT_NE(transcript[0].find("The system cannot find the file specified."), std::string::npos);
}

TEST_F(StartupTest, LanguageIdZeroOrAMissingLibraryWritesNoCaptions) {
  // No KstApp.dll exists in this prefix, so language id 7 finds no library, and id 0 asks for
  // none. In both cases language_loaded stays false and every caption hand-off value stays empty.
  for (const char* langid : {"0", "7"}) {
    core::WriteRegString(RegRoot::kLocalMachine, core::kSettingsKey, core::setting::kLangId,
                         langid);
    KstApp program(app_, features_, &tray_view_, panel_);
    ASSERT_TRUE(program.StartUp(""));
    EXPECT_FALSE(app_.language_loaded);
    for (const CaptionValue& caption : kCaptionValues)
      EXPECT_EQ(HandOff(caption.value), "") << caption.value;
    program.Exit();
  }
}

TEST_F(StartupTest, MissingDirOrADamagedIniLeavesTheProgramOnDefaults) {
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  // The damage accumulates: the damaged ini is still in place when the second case deletes kDir.
  // Each case uses a fresh Application, so pepg_active can only come from what start-up reads. It
  // stays false even though the damaged ini has a pps entry. The stop word ends RunPanel.
  const Case cases[] = {
      {"damaged ini",
       [this] {
         prefix_->WriteHostFile(IniHostPath(), "[kstguard]\r\npps=01000000FF\r\n\x01\x02");
       }},
      {"no dir",
       [] {
         core::DeleteRegValue(RegRoot::kLocalMachine, core::kSettingsKey, core::setting::kDir);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    Application app;
    KstApp program(app, features_, &tray_view_, panel_);
    ASSERT_TRUE(program.StartUp(""));
    EXPECT_FALSE(app.pepg_active);
    SetHandOff(core::setting::kCmdLine, "stop");
    program.RunPanel();
    program.Exit();
  }
}

TEST_F(StartupTest, ScanSchedulesComeFromUserinfoWithAQuickScanAtStartupByDefault) {
  KstApp fresh(app_, features_, &tray_view_, panel_);
  ASSERT_TRUE(fresh.StartUp(""));
  // A fresh installation gives type 4 for the quick schedule and 0 for the full schedule: the
  // defaults the test's name describes.
  EXPECT_EQ(app_.quick_schedule.scan_type, 4);
  EXPECT_EQ(app_.full_schedule.scan_type, 0);
  fresh.Exit();

  // "WEEKDAY" holds the hour and "WEEKHOUR" the day of the week.
  prefix_->WriteHostFile(prefix_->Host(std::string(testing::kInstallDir) + "\\userinfo.ini"),
                         "[QSCHEDULE]\r\nSCANTYPE=0\r\n"
                         "[SCHEDULE]\r\nSCANTYPE=2\r\nWEEKDAY=9\r\nWEEKHOUR=2\r\n"
                         "DAYHOUR=7\r\nMONTHDAY=30\r\n");
  // A fresh Application means every schedule field below comes from the written userinfo.ini.
  // SCANTYPE=0 under QSCHEDULE replaces the start-up default.
  Application app;
  KstApp program(app, features_, &tray_view_, panel_);
  ASSERT_TRUE(program.StartUp(""));
  EXPECT_EQ(app.quick_schedule.scan_type, 0);
  EXPECT_EQ(app.full_schedule.scan_type, 2);
  EXPECT_EQ(app.full_schedule.week_hour, 9);
  EXPECT_EQ(app.full_schedule.week_day, 2);
  EXPECT_EQ(app.full_schedule.day_hour, 7);
  EXPECT_EQ(app.full_schedule.month_day, 30);
  program.Exit();
}

TEST_F(StartupTest, LoadedLanguageHandsItsCaptionsOverUntilExit) {
  // The library file holds a text string table with one entry, 57970. With language id 7, that
  // entry becomes the kCtrlMenu5 caption, while captions it does not list keep their built-in
  // text.
  prefix_->WriteHostFile(prefix_->Host(std::string(testing::kInstallDir) + "\\KstApp.dll"),
                         "STRINGTABLE\nBEGIN\n    57970 \"Sicher &l\xc3\xb6schen\"\nEND\n");
  core::WriteRegString(RegRoot::kLocalMachine, core::kSettingsKey, core::setting::kLangId, "7");
  KstApp program(app_, features_, &tray_view_, panel_);
  ASSERT_TRUE(program.StartUp(""));
  EXPECT_TRUE(app_.language_loaded);
  EXPECT_EQ(HandOff(core::setting::kCtrlMenu5), "Sicher &l\xc3\xb6schen");
  EXPECT_EQ(HandOff(core::setting::kCtrlMenu1), "Kestrel");  // untranslated: the built-in text
  EXPECT_EQ(HandOff(core::setting::kBhoWarning4), "Warning! This may be an Insecure Website!");
  SetHandOff(core::setting::kCmdLine, "quit");
  program.RunPanel();
  program.Exit();
  // After quit and Exit, every caption value is empty again, so the captions are handed over only
  // while the program runs.
  for (const CaptionValue& caption : kCaptionValues)
    EXPECT_EQ(HandOff(caption.value), "") << caption.value;
}

TEST(StartupRightsTest, UninstallInAnyCaseNeedsAnAdministrator) {
  // The command word is matched without regard to case. Each spelling gets its own prefix with a
  // non-administrator machine.
  for (const char* word : {"uninstall", "UNINSTALL", "UnInstall"}) {
    SCOPED_TRACE(word);
    testing::TempPrefix prefix([] {
      platform::CreateMachineOptions options;
      options.admin = false;
      return options;
    }());
    core::OverrideExecutablePath(std::string(testing::kInstallDir) + "\\KstApp.exe");
    ui::ScriptedView view("", "");
    ui::SetView(&view);
    Application app;
    testing::RecordingFeatures features;
    testing::RecordingPanelView panel;
    // No tray view is passed, since the rights check refuses before the panel runs.
    KstApp program(app, features, nullptr, panel);
    EXPECT_FALSE(program.StartUp(word));
    // The view and the executable path are reset before the ASSERT, because a failed ASSERT
    // returns at once and would leave them set for later tests.
    ui::SetView(nullptr);
    core::OverrideExecutablePath("");
    ASSERT_EQ(view.transcript().size(), 1u);
    EXPECT_NE(
        view.transcript()[0].find("Only administrator has the right to run this program file."),
        std::string::npos);
    EXPECT_NE(view.transcript()[0].find("\"caption\":\"Kestrel - Warning!\""), std::string::npos);
  }
}

// --- Uninstall ---------------------------------------------------------------------

class UninstallTest : public KstAppTest {
 protected:
  std::string InstallFile(const std::string& name) {
    // Writes placeholder content at the install-directory path in the prefix and returns the
    // Windows-style path that the program sees.
    const std::string path = std::string(testing::kInstallDir) + "\\" + name;
    prefix_->WriteHostFile(prefix_->Host(path), "program file");
    return path;
  }
};

TEST_F(UninstallTest, RemovesTheSuiteAndDeletesFilesInUseAtTheNextRestart) {
  InstallFile("KstApp.exe");
  InstallFile("License.txt");
  const std::string locked = InstallFile("ReadMe.txt");
  InstallFile("kgdownload\\kgseed.dat");
  KstApp program(app_, features_, &tray_view_, panel_);
  ASSERT_TRUE(program.StartUp(""));
  ASSERT_EQ(core::ReadRegString(RegRoot::kLocalMachine, kRunKey, kRunValue), "\"" + kExe + "\"");
  // A read-only file cannot be deleted now (access denied).
  ASSERT_TRUE(platform::SetFileAttributes(locked, platform::kAttrReadOnly));
  // Both flags are set before Exit, so Exit performs the uninstall and records a restart request.
  app_.uninstall_requested = true;
  app_.restart_after_uninstall = true;
  program.Exit();

  EXPECT_EQ(DefaultValue(RegRoot::kClassesRoot, ".vxf"), "");
  EXPECT_EQ(DefaultValue(RegRoot::kClassesRoot, "vxffile"), "");
  EXPECT_EQ(core::ReadRegString(RegRoot::kLocalMachine, core::kSettingsKey, core::setting::kDir),
            "");
  EXPECT_EQ(core::ReadRegString(RegRoot::kLocalMachine, kRunKey, kRunValue), "");
  const ShortcutPlaces places = KestrelShortcutPlaces();
  for (const std::string& link : places.program_links) EXPECT_EQ(core::PathKind(link), -1) << link;
  for (const std::string& link : places.uninstall_links)
    EXPECT_EQ(core::PathKind(link), -1) << link;
  EXPECT_EQ(core::PathKind(places.user_programs_folder), -1);
  EXPECT_EQ(core::PathKind(kExe), -1);
  EXPECT_EQ(core::PathKind(std::string(testing::kInstallDir) + "\\License.txt"), -1);
  EXPECT_EQ(core::PathKind(std::string(testing::kInstallDir) + "\\kgdownload"), -1);
  EXPECT_EQ(core::PathKind(locked), -1);
  // The locked file waits under a temporary name for the restart.
  platform::FileFinder finder;
  platform::FindData found;
  ASSERT_TRUE(finder.First(std::string(testing::kInstallDir) + "\\tmp*.TMP", &found));
  const std::string waiting = std::string(testing::kInstallDir) + "\\" + found.name;
  EXPECT_EQ(platform::PendingPowerRequest(), platform::PowerRequest::kRestart);

  // The hives are closed before kst-machine reboot works on the prefix directory. That simulated
  // restart must remove the waiting file and clear the power request.
  platform::CloseRegistryHives();
  const auto reboot =
      testing::RunTool({testing::ToolPath("kst-machine"), "reboot"}, prefix_->dir());
  ASSERT_EQ(reboot.exit_code, 0) << reboot.output;
  EXPECT_EQ(core::PathKind(waiting), -1);
  EXPECT_EQ(platform::PendingPowerRequest(), platform::PowerRequest::kNone);
}

TEST_F(UninstallTest, NoRestartAskedMeansNoRequest) {
  KstApp program(app_, features_, &tray_view_, panel_);
  ASSERT_TRUE(program.StartUp(""));
  // restart_after_uninstall stays false, so the uninstall runs without leaving any power request.
  app_.uninstall_requested = true;
  program.Exit();
  EXPECT_EQ(platform::PendingPowerRequest(), platform::PowerRequest::kNone);
}

class Win9xRestartTest : public ::testing::Test {
 protected:
  // The os option "98" makes DeleteAtNextRestart use WININIT.INI in the Windows directory.
  testing::TempPrefix prefix_{[] {
    platform::CreateMachineOptions options;
    options.os = "98";
    return options;
  }()};
  std::string WininitHost() { return prefix_.Host("C:\\Windows\\WININIT.INI"); }
};

TEST_F(Win9xRestartTest, NewEntryOpensAnExistingRenameSectionAndKeepsItsEntries) {
  prefix_.WriteHostFile(prefix_.Host("C:\\Kestrel\\ReadMe.txt"), "x");
  prefix_.WriteHostFile(
      WininitHost(),
      "; set up by an installer\r\n[RENAME]\r\nNUL=C:\\OLD.TXT\r\nC:\\A.TXT=C:\\B.TXT\r\n");
  // The existing rename section is reused with a lower-case header. The new NUL= line goes first,
  // and the earlier entries and the leading comment keep their order.
  ASSERT_TRUE(core::DeleteAtNextRestart("C:\\Kestrel\\ReadMe.txt", "C:\\Kestrel\\"));
  EXPECT_EQ(ReadHostFile(WininitHost()),
            "; set up by an installer\r\n[rename]\r\nNUL=C:\\Kestrel\\ReadMe.txt\r\n"
            "NUL=C:\\OLD.TXT\r\nC:\\A.TXT=C:\\B.TXT\r\n");
}

TEST_F(Win9xRestartTest, MissingWininitGetsJustTheNewSection) {
  prefix_.WriteHostFile(prefix_.Host("C:\\Kestrel\\Long File Name.txt"), "x");
  // The entry names the file by its short 8.3 name, LONGFI~1.TXT. RunPendingFileOperations then
  // carries out the one pending operation and the long-named file is gone.
  ASSERT_TRUE(core::DeleteAtNextRestart("C:\\Kestrel\\Long File Name.txt", "C:\\Kestrel\\"));
  EXPECT_EQ(ReadHostFile(WininitHost()), "[rename]\r\nNUL=C:\\Kestrel\\LONGFI~1.TXT\r\n");
  EXPECT_EQ(platform::RunPendingFileOperations(), 1);
  EXPECT_EQ(core::PathKind("C:\\Kestrel\\Long File Name.txt"), -1);
}

}  // namespace
}  // namespace kst::app
