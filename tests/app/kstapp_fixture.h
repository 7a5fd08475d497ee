// An installed suite on the virtual-time loop: fake clock, scripted view, a
// feature set that records what the switchboard asks of it, and the tray
// and panel views recording what they were told.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/features.h"
#include "app/panel_view.h"
#include "app/switchboard.h"
#include "app/tray.h"
#include "core/settings_store.h"
#include "platform/clock.h"
#include "tests/core/installed_app_fixture.h"
#include "tests/support/scripted_answers.h"
#include "ui/scripted_view.h"
#include "ui/view.h"
#include "ui/virtual_time_event_loop.h"

namespace kst::testing {

// Records each entry point as "Name" or "Name:argument|argument".
class RecordingFeatures : public app::Features {
 public:
  // Every recording entry point appends here in call order. IdleUiGetLastInputTime and JobPending
  // only return a field and are never recorded, so a test cannot count them.
  std::vector<std::string> calls;
  bool job_pending = false;
  // These are canned results. StartMonitor, PpsUiInit, IdleUiInit, Login and ConfirmPassword
  // return their field unchanged, so a test flips one before driving the switchboard to take the
  // other branch.
  bool login_succeeds = true;
  bool password_right = true;
  int pps_result = 1;
  bool monitor_runs = true;
  int idle_result = 1;
  // IdleUiGetLastInputTime returns this as is, so a test decides which input tick the idle logic
  // reads.
  uint32_t last_input_tick = 0;
  // Raised while the feature runs, to see what it overlaps with.
  std::vector<int> busy_seen;
  // When set, SecurelyDelete and MoveSecureFolder push app->busy into busy_seen, and
  // QuickScheduleCheck pushes app->scan_permit into it. When left null, nothing is pushed.
  // KstAppTest sets it in its SetUp.
  app::Application* app = nullptr;
  void Record(std::string call) { calls.push_back(std::move(call)); }
  // The separator goes only between entries: {"C:\\a","C:\\b"} gives "C:\\a|C:\\b", and an empty
  // list gives "".
  static std::string Joined(const app::PathList& paths) {
    std::string text;
    // The separator is chosen by whether text is still empty, so a first path that is itself empty
    // also leaves the second without a leading "|".
    for (const std::string& p : paths) text += (text.empty() ? "" : "|") + p;
    return text;
  }

  void InstallMonitor() override { Record("InstallMonitor"); }
  bool StartMonitor() override {
    Record("StartMonitor");
    return monitor_runs;
  }
  void StopMonitor() override { Record("StopMonitor"); }
  int PpsUiInit() override {
    Record("PpsUiInit");
    return pps_result;
  }
  void PpsUiTerm() override { Record("PpsUiTerm"); }
  int IdleUiInit() override {
    Record("IdleUiInit");
    return idle_result;
  }
  void IdleUiTerm() override { Record("IdleUiTerm"); }
  uint32_t IdleUiGetLastInputTime() override { return last_input_tick; }
  void ShowStartupDialog() override { Record("ShowStartupDialog"); }
  void LoadThreatDatabase() override { Record("LoadThreatDatabase"); }
  void HandleTrackingCookies() override { Record("HandleTrackingCookies"); }
  void LoadWebsiteDatabase() override { Record("LoadWebsiteDatabase"); }
  void SecurelyDelete(ui::WindowHandle, const app::PathList& paths) override {
    Record("SecurelyDelete:" + Joined(paths));
    // This takes the value of app->busy at the moment the feature is entered, so a test can check
    // what the switchboard had raised around the call.
    if (app) busy_seen.push_back(app->busy);
  }
  void EncryptAsExe(ui::WindowHandle, const app::PathList& paths) override {
    Record("EncryptAsExe:" + Joined(paths));
  }
  void OpenWithSecureFolder(ui::WindowHandle, const std::string& path) override {
    Record("OpenWithSecureFolder:" + path);
  }
  bool DecryptWithSecureFolder(ui::WindowHandle, const app::PathList& paths) override {
    Record("DecryptWithSecureFolder:" + Joined(paths));
    return true;
  }
  void ScanPaths(ui::WindowHandle, const app::PathList& paths) override {
    Record("ScanPaths:" + Joined(paths));
  }
  bool Login(ui::WindowHandle) override {
    Record("Login");
    return login_succeeds;
  }
  bool ConfirmPassword(ui::WindowHandle) override {
    Record("ConfirmPassword");
    return password_right;
  }
  void Logout() override { Record("Logout"); }
  void ChangeSecureFolderPassword(ui::WindowHandle) override {
    Record("ChangeSecureFolderPassword");
  }
  void MoveSecureFolder(ui::WindowHandle) override {
    Record("MoveSecureFolder");
    if (app) busy_seen.push_back(app->busy);
  }
  void SetAutoLogout(ui::WindowHandle) override { Record("SetAutoLogout"); }
  void OpenSecureFolderInExplorer(ui::WindowHandle) override {
    Record("OpenSecureFolderInExplorer");
  }
  void RestoreSecureFolder(ui::WindowHandle) override { Record("RestoreSecureFolder"); }
  void StartupCleaning(ui::WindowHandle) override { Record("StartupCleaning"); }
  bool QuickScheduleCheck(ui::WindowHandle) override {
    Record("QuickScheduleCheck");
    // This pushes scan_permit, not busy, into the same vector, so a test reading busy_seen must
    // know which features ran.
    if (app) busy_seen.push_back(app->scan_permit);
    return true;
  }
  bool FullScheduleCheck(ui::WindowHandle) override {
    Record("FullScheduleCheck");
    return true;
  }
  void SecureFolderHousekeeping(ui::WindowHandle) override { Record("SecureFolderHousekeeping"); }
  void ProcessCheck(ui::WindowHandle) override { Record("ProcessCheck"); }
  void StartDefinitionsCheck(ui::WindowHandle) override { Record("StartDefinitionsCheck"); }
  bool JobPending() override { return job_pending; }
  void StartQuickScan(ui::WindowHandle) override { Record("StartQuickScan"); }
  void StartSilentQuickScan(ui::WindowHandle) override { Record("StartSilentQuickScan"); }

  // Only whole strings match. "SecurelyDelete" does not count "SecurelyDelete:C:\\a", so a call
  // that carries arguments must be named in full, joined paths included.
  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
  }
  bool Has(const std::string& call) const { return Count(call) > 0; }
};

class RecordingTrayView : public app::TrayView {
 public:
  // Each accepted AddIcon and every ModifyIcon append their data, so the last element is what the
  // icon was last given. Refused adds leave no entry.
  std::vector<app::TrayIconData> changes;
  int adds = 0;
  int removes = 0;
  // This many upcoming AddIcon calls are refused, one per call. With 2, the first two adds return
  // false and the third succeeds, while adds counts all three.
  int refuse_adds = 0;
  int menus = 0;
  // ShowMenu returns this id as the user's pick; it is 0 unless a test sets it.
  uint32_t menu_answer = 0;
  app::TrayMenu last_menu;

  bool AddIcon(const app::TrayIconData& data) override {
    ++adds;
    if (refuse_adds > 0) {
      --refuse_adds;
      return false;
    }
    changes.push_back(data);
    return true;
  }
  void ModifyIcon(const app::TrayIconData& data) override { changes.push_back(data); }
  void RemoveIcon() override { ++removes; }
  // The second argument is ignored; only the menu is kept, in last_menu.
  uint32_t ShowMenu(const app::TrayMenu& menu, int) override {
    ++menus;
    last_menu = menu;
    return menu_answer;
  }
};

class RecordingPanelView : public app::PanelView {
 public:
  std::vector<std::string> events;
  void ShowPanel(bool visible) override { events.push_back(visible ? "shown" : "hidden"); }
  void ShowPage(int index) override { events.push_back("page " + std::to_string(index)); }
  void ShowSwitch(app::OptionSwitch which, bool on) override {
    events.push_back("switch " + std::to_string(static_cast<int>(which)) + (on ? " on" : " off"));
  }
  void Report(const std::string& text) override { events.push_back(text); }
  void RunSettingsPanel(int mode) override {
    // " busy" is added only when app is set and app->busy > 0, e.g. "settings 2 busy", so a test
    // sees whether the settings panel ran while a feature held the program busy.
    events.push_back("settings " + std::to_string(mode) + (app && app->busy > 0 ? " busy" : ""));
  }
  void ShowOptionsPage(int layer) override { events.push_back("options " + std::to_string(layer)); }
  // This overwrites session instead of adding to events, so it holds only the latest state, e.g.
  // "logged in, disabled".
  void ShowSessionState(bool logged_in, bool disabled) override {
    session = std::string(logged_in ? "logged in" : "logged out") + (disabled ? ", disabled" : "");
  }
  std::string session;
  bool Has(const std::string& event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  app::Application* app = nullptr;
};

// The program's parts on the virtual clock: its loop in force, the tray and
// panel views recording, and a scripted view once a test picks its answers.
class VirtualTimeAppTest : public InstalledAppTest {
 protected:
  // The base setup runs first. Then clock_ is installed and the loop is built over it before it is
  // made the current loop, so timers and the clock agree from the start.
  void SetUp() override {
    InstalledAppTest::SetUp();
    platform::SetClock(&clock_);
    loop_ = std::make_unique<ui::VirtualTimeEventLoop>(&clock_);
    loop_->set_stall_limit_ms(0);
    ui::SetEventLoop(loop_.get());
  }
  // Teardown undoes SetUp in reverse. The loop is unset before it is destroyed, and the clock is
  // removed only after the loop and the scripted answers have stopped.
  void TearDown() override {
    ui::SetEventLoop(nullptr);
    loop_.reset();
    answers_.Stop();
    platform::SetClock(nullptr);
    InstalledAppTest::TearDown();
  }

  // This hands the script to answers_. KstAppTest calls it with "" in SetUp, and a test may call
  // it again to pick its own answers.
  void UseScript(const std::string& script) { answers_.Answer(script); }

  platform::FakeClock clock_;
  std::unique_ptr<ui::VirtualTimeEventLoop> loop_;
  ScriptedAnswers answers_;
  // Members are built in declaration order, so tray_view_ exists before tray_ is given its
  // address.
  app::Application app_;
  RecordingTrayView tray_view_;
  app::Tray tray_{&tray_view_};
  RecordingPanelView panel_;
};

class KstAppTest : public VirtualTimeAppTest {
 protected:
  // features_ and panel_ get app_ so their busy records and " busy" suffix can read it.
  void SetUp() override {
    VirtualTimeAppTest::SetUp();
    features_.app = &app_;
    panel_.app = &app_;
    UseScript("");
    // The first opening ever posts a show request; most tests start later.
    core::SetIntSetting(core::kSettingsSection, core::setting::kFirstTime, 1);
  }
  // The switchboard is built over app_, features_, tray_ and panel_ and opened on the loop, so it
  // is destroyed before the base teardown removes the loop and clock.
  void TearDown() override {
    switchboard_.reset();
    VirtualTimeAppTest::TearDown();
  }

  // Opens the panel on the loop (as the start-up's last step does).
  app::Switchboard& OpenPanel() {
    // On a second call the new switchboard is constructed first and the previous one is destroyed
    // on assignment. RunUntilIdle then drains what Open posted, so the panel has settled when the
    // reference is returned.
    switchboard_ = std::make_unique<app::Switchboard>(app_, features_, tray_, panel_);
    switchboard_->Open();
    loop_->RunUntilIdle();
    return *switchboard_;
  }

  // A failing ASSERT_TRUE only returns from this void helper. The calling test carries on unless
  // it wraps the call in ASSERT_NO_FATAL_FAILURE.
  void SetHandOff(const char* name, const std::string& value) {
    ASSERT_TRUE(
        core::WriteRegString(platform::RegRoot::kCurrentUser, core::kSettingsKey, name, value));
  }
  // This reads the same current-user value that SetHandOff writes, for checking what the program
  // consumed or left.
  std::string HandOff(const char* name) {
    return core::ReadRegString(platform::RegRoot::kCurrentUser, core::kSettingsKey, name);
  }
  // A file in the prefix, returned as its Windows path.
  std::string MakeFile(const std::string& name) {
    // MakeFile("a.txt") writes "data" to the host file behind "C:\\a.txt" and returns "C:\\a.txt".
    const std::string path = std::string("C:\\") + name;
    prefix_->WriteHostFile(prefix_->Host(path), "data");
    return path;
  }
  // The lines the scripted view recorded, returned by value.
  std::vector<std::string> Transcript() const { return answers_.view().transcript(); }

  RecordingFeatures features_;
  std::unique_ptr<app::Switchboard> switchboard_;
};

}  // namespace kst::testing
