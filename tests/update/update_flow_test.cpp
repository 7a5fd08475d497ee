/*
 * Drives the whole update against a loopback server serving folders published from the sample
 * sources: AutoUpdate, the worker and its window. A fake clock takes the program's sleeps, a plain
 * event loop runs the window, a scripted view records dialogs, and a report sink collects report
 * lines. Each test publishes versions, sets what is already installed and runs a manual update. It
 * then checks installed bytes, stored settings, the host's reload counts and versions, server
 * request counts, the transcript and the report. Failures come from altered server answers, a
 * process file size limit, or a stop posted to the window.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "ui/plain_event_loop.h"
#include "platform/registry.h"
#include "tests/update/update_fixture.h"
#include "tools/kst-dbtool/head_format.h"
#include "ui/dialog.h"
#include "update/auto_update.h"
#include "update/report.h"
#include "update/update_window.h"
#include "update/update_worker.h"

namespace kst::update {
namespace {

using kst::testing::HttpAnswer;

constexpr char kLatest[] = "You already have the latest definitions.";

// The worker and its window in real time, with the program's sleeps taken
// by a fake clock so a run takes no longer than its transfers.
class UpdateFlowTest : public testing::UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    platform::SetClock(&clock_);
    ui::SetEventLoop(&loop_);
    // Lines can arrive from the worker thread of the stop test while Reported reads them, so both
    // sides lock report_mutex_.
    SetReportSink([this](const std::string& line, bool) {
      std::lock_guard lock(report_mutex_);
      report_.push_back(line);
    });
    // Every dialog is answered with OK unless a test installs another script.
    UseScript("* => IDOK always");
  }
  void TearDown() override {
    // Clears the sink, event loop and clock in the reverse order of SetUp before the base
    // teardown, so no global still points at this fixture's members once they are destroyed.
    SetReportSink({});
    ui::SetEventLoop(nullptr);
    platform::SetClock(nullptr);
    UpdateTest::TearDown();
  }

  int32_t Setting(const char* key) {
    int32_t value = 0;
    core::GetIntSetting(core::kSettingsSection, key, &value);
    return value;
  }
  uint32_t DefinitionsVersion() {
    uint32_t value = 0;
    // The definitions version is read as a DWORD under the local-machine settings key, not through
    // the int settings that hold the database versions.
    core::ReadRegDword(platform::RegRoot::kLocalMachine, core::kSettingsKey,
                      core::setting::kDbUpdaterVersion, &value);
    return value;
  }
  bool Reported(const std::string& needle) {
    std::lock_guard lock(report_mutex_);
    for (const std::string& line : report_) {
      if (line.find(needle) != std::string::npos) return true;
    }
    return false;
  }
  // As installed by an earlier run, and so known to the program.
  void AlreadyInstalled(int32_t threat, int32_t web) {
    InstallPublished(threat, web);
    // The host's record is set to the same versions as the stored settings, so both views of the
    // installed databases agree.
    host_.SetInstalledVersion(Database::kThreat, threat);
    host_.SetInstalledVersion(Database::kWebsite, web);
  }
  // Serves `relative` (below /kestrel/) with this answer instead of the file.
  void Serve(const std::string& relative, HttpAnswer answer) {
    server_.Set("/kestrel/" + relative, std::move(answer));
  }

  platform::FakeClock clock_;
  ui::PlainEventLoop loop_;
  testing::RecordingHost host_;
  // Declared after loop_ and host_, which it is built from; members are constructed in declaration
  // order.
  AutoUpdate updates_{loop_, host_};
  std::mutex report_mutex_;
  std::vector<std::string> report_;
};

TEST_F(UpdateFlowTest, NewDatabasesAndDefinitionsAreInstalledAndReloaded) {
  Publish(3, 4, 5);
  // The checks below run straight after RunManual returns, so files, settings and reload counts
  // must already be final by then.
  updates_.RunManual(0);

  EXPECT_EQ(InstalledBytes("kgseed.dat"), PublishedBytes("update/kgseed.dat"));
  EXPECT_EQ(InstalledBytes("kgwseed.dat"), PublishedBytes("update/kgwseed.dat"));
  EXPECT_EQ(InstalledBytes("qshn.dat"), PublishedBytes("defs/qs_scan/qshn.dat"));
  EXPECT_EQ(InstalledBytes("qshn2.dat"), PublishedBytes("defs/qs_scan/qshn2.dat"));
  // No temporary or head file used during the transfer may stay in the folder.
  for (const char* temp : {"kgseed2.dat", "kgwseed2.dat", "qshn.tmp", "qshn2.tmp", "kghead.dat",
                           "kgwhead.dat", "avupdate.txt"}) {
    EXPECT_FALSE(InstalledExists(temp)) << temp;
  }
  EXPECT_EQ(Setting(core::setting::kHackVer), 3);
  // kShkVer and kSWebVer keep the first installed version: after the second run below, kHackVer
  // becomes 6 while kShkVer stays 3.
  EXPECT_EQ(Setting(core::setting::kShkVer), 3);
  EXPECT_EQ(Setting(core::setting::kWebVer), 4);
  EXPECT_EQ(Setting(core::setting::kSWebVer), 4);
  EXPECT_EQ(host_.InstalledVersion(Database::kThreat), 3);
  EXPECT_EQ(host_.InstalledVersion(Database::kWebsite), 4);
  EXPECT_EQ(DefinitionsVersion(), 5u);
  EXPECT_EQ(host_.definition_reloads, 2);
  EXPECT_EQ(host_.database_reloads, 1);
  EXPECT_NE(Setting(core::setting::kUpdateYear), 0);
  EXPECT_TRUE(Transcript(kLatest).empty());
  // The update window opens and closes exactly once in this run.
  EXPECT_EQ(Transcript("\"event\":\"open\",\"dialog\":\"1176\"").size(), 1u);
  EXPECT_EQ(Transcript("\"event\":\"close\",\"dialog\":\"1176\"").size(), 1u);

  // A later version replaces the first; the first-version values stay.
  Publish(6, 4, 5);
  updates_.RunManual(0);
  EXPECT_EQ(Setting(core::setting::kHackVer), 6);
  EXPECT_EQ(Setting(core::setting::kShkVer), 3);
}

TEST_F(UpdateFlowTest, NothingNewSaysSoAndFetchesOnlyTheDefinitions) {
  Publish(3, 4, 5);
  AlreadyInstalled(3, 4);
  // With stored versions equal to the published 3, 4 and 5, neither database is requested, yet
  // qshn2.dat is still fetched once and the latest message shows once.
  StoreDefinitionsVersion(5);
  updates_.RunManual(0);

  EXPECT_EQ(Transcript(kLatest).size(), 1u);
  EXPECT_EQ(host_.database_reloads, 0);
  EXPECT_EQ(server_.RequestCount("/kestrel/update/kgseed.dat"), 0u);
  EXPECT_EQ(server_.RequestCount("/kestrel/update/kgwseed.dat"), 0u);
  EXPECT_EQ(server_.RequestCount("/kestrel/defs/qs_scan/qshn2.dat"), 1u);
}

TEST_F(UpdateFlowTest, SameVersionButMissingFileIsFetched) {
  Publish(3, 4, 5);
  AlreadyInstalled(3, 4);
  StoreDefinitionsVersion(5);
  // Only kgseed.dat is removed: an equal stored version does not skip a missing file, while the
  // present and current kgwseed.dat is not requested.
  platform::DeleteFile(Installed("kgseed.dat"));
  updates_.RunManual(0);
  EXPECT_EQ(InstalledBytes("kgseed.dat"), PublishedBytes("update/kgseed.dat"));
  EXPECT_EQ(server_.RequestCount("/kestrel/update/kgwseed.dat"), 0u);
  EXPECT_TRUE(Transcript(kLatest).empty());
}

// Each broken answer leaves the installed files as they were.
TEST_F(UpdateFlowTest, DownloadsThatFailTheirChecksLeaveTheInstalledFiles) {
  Publish(3, 4, 5);
  const char* const kFiles[] = {"kgseed.dat", "kgwseed.dat", "qshn.dat", "qshn2.dat"};
  std::map<std::string, std::string> old;
  for (const char* name : kFiles)
    old[name] = PublishedBytes(name[0] == 'q' ? std::string("defs/qs_scan/") + name
                                              : std::string("update/") + name);
  AddDefinitionLine("md5 00112233445566778899aabbccddeeff Only.In.The.New");
  // The added definition line and the raised threat and definitions versions make the second
  // publication's kgseed.dat and qshn2.dat differ from the first ones.
  Publish(7, 4, 8);
  const std::string seed = PublishedBytes("update/kgseed.dat");
  const std::string definitions = PublishedBytes("defs/qs_scan/qshn2.dat");

  char wrong_check[64];
  // Both numbers come from the seed's size: for a 12345-byte seed the head gets 2346 and
  // 000012345, so its two size fields disagree by one.
  std::snprintf(wrong_check, sizeof(wrong_check), "++++++000007;%04d;396;0;%09d;######",
                static_cast<int>((seed.size() + 1) % 10'000), static_cast<int>(seed.size()));
  std::string bad_sum = definitions;
  // Changing the last byte keeps the length but breaks the definitions' checksum.
  bad_sum.back() = static_cast<char>(bad_sum.back() + 1);
  auto with = [](std::string body, auto edit) {
    HttpAnswer a = HttpAnswer::Text(std::move(body));
    edit(a);
    return a;
  };
  struct Case {
    const char* name;
    const char* file;
    HttpAnswer answer;
  };
  // Each case replaces one served path. Head and database cases must keep the old kgseed.dat and
  // version 3 while the definitions still arrive. The qshn2 cases must keep the old qshn2.dat and
  // version 5 while the database still arrives.
  const Case cases[] = {
      {"head of 20 characters", "update/kghead.dat", HttpAnswer::Text("++++++000007;1481;39")},
      {"size check off by one", "update/kghead.dat", HttpAnswer::Text(wrong_check)},
      {"database not found", "update/kgseed.dat", HttpAnswer::Text("gone", 404)},
      {"database closes early", "update/kgseed.dat",
       with(seed, [&](HttpAnswer& a) { a.close_after = seed.size() / 2; })},
      {"database stalls", "update/kgseed.dat",
       with(seed, [&](HttpAnswer& a) { a.stall_after = seed.size() / 2; })},
      {"database longer than announced", "update/kgseed.dat", HttpAnswer::Text(seed + "extra")},
      {"an error page with status 200", "update/kgseed.dat",
       HttpAnswer::Text(std::string(seed.size(), '<'))},
      {"definitions truncated", "defs/qs_scan/qshn2.dat",
       with(definitions, [&](HttpAnswer& a) { a.announced_length = definitions.size() + 10; })},
      {"definitions checksum", "defs/qs_scan/qshn2.dat", HttpAnswer::Text(bad_sum)},
      {"definitions stall", "defs/qs_scan/qshn2.dat",
       with(definitions, [&](HttpAnswer& a) { a.stall_after = 1000; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Before each case the first publication's files and versions 3, 4 and 5 are restored, so no
    // case sees what an earlier one installed.
    for (const char* name : kFiles)
      prefix_->WriteHostFile(prefix_->Host(Installed(name)), old[name]);
    core::SetIntSetting(core::kSettingsSection, core::setting::kHackVer, 3);
    host_.SetInstalledVersion(Database::kThreat, 3);
    host_.SetInstalledVersion(Database::kWebsite, 4);
    StoreDefinitionsVersion(5);
    Serve(c.file, c.answer);
    updates_.RunManual(0);
    // Removing the override makes the next case get the published file from the folder again.
    server_.Remove("/kestrel/" + std::string(c.file));

    if (std::string(c.file).find("qshn2") != std::string::npos) {
      EXPECT_EQ(InstalledBytes("qshn2.dat"), old["qshn2.dat"]);
      // Not stored, so the next check still finds the definitions new.
      EXPECT_EQ(DefinitionsVersion(), 5u);
      EXPECT_EQ(InstalledBytes("kgseed.dat"), seed);
    } else {
      EXPECT_EQ(InstalledBytes("kgseed.dat"), old["kgseed.dat"]);
      EXPECT_EQ(Setting(core::setting::kHackVer), 3);
      EXPECT_EQ(host_.InstalledVersion(Database::kThreat), 3);
      EXPECT_EQ(InstalledBytes("qshn2.dat"), definitions);
    }
    EXPECT_EQ(InstalledBytes("kgwseed.dat"), old["kgwseed.dat"]);
    // Whatever failed, no partial download, temporary or head file may stay behind.
    for (const char* temp : {"kgseed2.dat", "qshn2.tmp", "kghead.dat"}) {
      EXPECT_FALSE(InstalledExists(temp)) << temp;
    }
  }
}

// A disk that takes no more: here a file size limit of 1 MB for this
// process, which the 2 MB definitions exceed while the databases fit.
TEST_F(UpdateFlowTest, AFullDiskLeavesTheInstalledDefinitions) {
  Publish(3, 4, 5);
  AlreadyInstalled(1, 1);
  const std::string old_definitions = InstalledBytes("qshn2.dat");
  AddDefinitionLine("md5 00112233445566778899aabbccddeeff Only.In.The.New");
  Publish(3, 4, 6);
  // The new definitions must be larger than the 1 MB limit set below, or the run would not hit a
  // failed write.
  ASSERT_GT(PublishedBytes("defs/qs_scan/qshn2.dat").size(), 1u << 20);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 1 << 20;
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; with the signal
  // ignored, the write fails with an error instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  updates_.RunManual(0);
  // The limit and the handler are restored right after the run, before the checks read any file.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(InstalledBytes("qshn2.dat"), old_definitions);
  // 0 means no definitions version was ever stored: AlreadyInstalled stores only the database
  // versions, and the failed write stored none.
  EXPECT_EQ(DefinitionsVersion(), 0u);
  EXPECT_EQ(host_.definition_reloads, 0);
  EXPECT_TRUE(Reported("not written"));
  // The temporary that could not be fully written must be removed too.
  EXPECT_TRUE(platform::FindAbandonedTemporaries(Installed("")).empty());
  // The databases fit and arrive.
  EXPECT_EQ(InstalledBytes("kgseed.dat"), PublishedBytes("update/kgseed.dat"));
}

TEST_F(UpdateFlowTest, NoConnectionShowsNothingAndChangesNothing) {
  Publish(3, 4, 5);
  AlreadyInstalled(1, 1);
  const std::string old_threats = InstalledBytes("kgseed.dat");
  server_.Stop();
  // Run on its own, the window ends with IDOK and flags no connection instead of failing. The
  // manual run below must then change no file or setting and show no message box.
  const WindowOutcome outcome = RunUpdateWindow(loop_, host_);
  EXPECT_EQ(outcome.result, ui::IDOK);
  EXPECT_TRUE(outcome.no_connection);
  updates_.RunManual(0);
  EXPECT_EQ(InstalledBytes("kgseed.dat"), old_threats);
  EXPECT_EQ(Setting(core::setting::kHackVer), 1);
  EXPECT_EQ(Setting(core::setting::kUpdateYear), 0);
  EXPECT_EQ(host_.database_reloads, 0);
  EXPECT_TRUE(Transcript("\"dialog\":\"MessageBox\"").empty());
  EXPECT_TRUE(Reported("no connection"));
}

TEST_F(UpdateFlowTest, StopInTheWindowEndsTheTransfersAndReloadsNothing) {
  Publish(3, 4, 5);
  HttpAnswer stalled = HttpAnswer::Text(PublishedBytes("defs/qs_scan/qshn.dat"));
  stalled.stall_after = 1000;
  Serve("defs/qs_scan/qshn.dat", stalled);
  // Raising the second timeout from 1000 to 600000 ms lets the stalled answer outlast the test, so
  // the stop, not a timeout, must end it.
  SetDownloadTimeouts({5'000, 600'000});
  UseScript("text:\"stop the Auto-Update\" => IDYES\n* => IDOK always");

  UpdateWindow window(loop_, false);
  window.Open();
  // The worker runs on its own thread while this thread runs the window's modal loop.
  std::thread worker([&] { UpdateWorker(window, host_); });
  std::thread user([&] {
    while (server_.RequestCount("/kestrel/defs/qs_scan/qshn.dat") == 0) std::this_thread::yield();
    loop_.PostMessage(window.window(), ui::kWmCommand, kStopButtonId, 0);
  });
  // The stop makes the modal loop return IDCANCEL; both threads are joined before any file or
  // count is checked.
  EXPECT_EQ(window.RunModal(), ui::IDCANCEL);
  user.join();
  worker.join();

  EXPECT_TRUE(Reported("cancelled"));
  EXPECT_TRUE(Reported("stopped by the user"));
  // qshn.dat never arrives and kgseed.dat is never requested, so the stop also cancels the
  // transfers still to come.
  EXPECT_FALSE(InstalledExists("qshn.dat"));
  EXPECT_FALSE(InstalledExists("kgseed.dat"));
  EXPECT_EQ(server_.RequestCount("/kestrel/update/kgseed.dat"), 0u);
  EXPECT_EQ(host_.definition_reloads, 0);
  EXPECT_EQ(Transcript("\"event\":\"hide\",\"dialog\":\"1176\"").size(), 1u);
}

TEST_F(UpdateFlowTest, StopAnsweredNoGoesOn) {
  Publish(3, 4, 5);
  // The script presses the stop button as soon as window 1176 shows, then answers the question
  // with no, so the run must go on and install as usual.
  UseScript(
      "window:1176 => button=\"&Stop Auto-Update\"\n"
      "text:\"stop the Auto-Update\" => IDNO\n* => IDOK always");
  updates_.RunManual(0);
  EXPECT_EQ(InstalledBytes("kgseed.dat"), PublishedBytes("update/kgseed.dat"));
  EXPECT_EQ(host_.database_reloads, 1);
}

}  // namespace
}  // namespace kst::update
