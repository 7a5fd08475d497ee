// What an update brings is in use at once: the host holds the real threat
// and website databases and the scan engine, as the program does.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/clock.h"
#include "qsscan/scan_engine.h"
#include "scan/threat_database.h"
#include "scan/web_database.h"
#include "tests/qsscan/test_files.h"
#include "tests/update/update_fixture.h"
#include "ui/plain_event_loop.h"
#include "update/auto_update.h"

namespace kst::update {
namespace {

// A host that really reloads: databases load into its own threats and websites members, and
// definitions go to the engine it refers to, which must outlive it.
class LiveHost : public StoredVersionsHost {
 public:
  explicit LiveHost(qsscan::ScanEngine& engine) : engine_(engine) {}
  void ReloadDatabases() override {
    // A database reload always reloads both databases together.
    threats.Load();
    websites.Load();
  }
  void ReloadDefinitions() override { engine_.Reload(); }
  scan::ThreatDatabase threats;
  scan::WebDatabase websites;

 private:
  qsscan::ScanEngine& engine_;
};

// Sets up the same fake clock and plain event loop as the flow tests, but with no report sink.
class UpdateReloadTest : public testing::UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    platform::SetClock(&clock_);
    ui::SetEventLoop(&loop_);
    UseScript("* => IDOK always");
  }
  void TearDown() override {
    ui::SetEventLoop(nullptr);
    platform::SetClock(nullptr);
    UpdateTest::TearDown();
  }
  bool Detects(qsscan::ScanEngine& engine, const std::string& path) {
    char name[64] = {};
    // True only when ScanOneFile answers 1; the name buffer receives the found name and is not
    // checked here.
    return engine.ScanOneFile(path.c_str(), name, sizeof(name)) == 1;
  }
  platform::FakeClock clock_;
  ui::PlainEventLoop loop_;
};

TEST_F(UpdateReloadTest, NewEntriesAreUsedWithoutARestart) {
  Publish(1, 1, 1);
  InstallPublished(1, 1);
  const std::string sample = std::string(kst::testing::kInstallDir) + "\\sample.bin";
  prefix_->Put(sample, "only the new definitions know this file");
  prefix_->Put("C:\\eicar.com", qsscan::testing::EicarTestFile());

  qsscan::EngineOptions options;
  options.program_folder = kst::testing::kInstallDir;
  qsscan::ScanEngine engine(options);
  LiveHost host(engine);
  host.SetInstalledVersion(Database::kThreat, 1);
  host.SetInstalledVersion(Database::kWebsite, 1);
  // A load before the update sets the baseline: EICAR is detected, the sample and the new website
  // are unknown, and the number of threat names is noted.
  host.ReloadDatabases();
  EXPECT_TRUE(Detects(engine, "C:\\eicar.com"));
  EXPECT_FALSE(Detects(engine, sample));
  EXPECT_EQ(host.websites.Lookup("http://www.new-phish.example/login"), 0);
  const size_t threat_names = host.threats.threat_names().size();

  // The new definition goes in as the signature the vendor tool prints.
  const auto signature = qsscan::FileSignature(sample);
  ASSERT_TRUE(signature);
  // The signature is taken from the sample itself, so only definitions from the second publication
  // can match it.
  AddDefinitionLine("sig " + qsscan::SignatureText(*signature) + " Only.In.The.New");
  std::ofstream(sources_ + "/websites.txt", std::ios::app) << "3 http://new-phish.example\n";
  // Adds exactly one threat entry, so the reloaded list must grow by one with this entry at its
  // end.
  std::ofstream(sources_ + "/threats.txt", std::ios::app)
      << "\nname: newtool.exe\nkind: Hacker\ntype: name\ncategory: Hacker\nthreat: High\n"
         "action: Remove\ndescription: Arrived with an update.\n";
  Publish(2, 2, 2);
  // The same engine and host are kept across the update, so the checks below show that the reload
  // happened in place, not through a fresh load.
  AutoUpdate updates(loop_, host);
  updates.RunManual(0);

  EXPECT_TRUE(Detects(engine, sample));
  EXPECT_TRUE(Detects(engine, "C:\\eicar.com"));
  EXPECT_EQ(host.websites.Lookup("http://www.new-phish.example/login"), 3);
  ASSERT_EQ(host.threats.threat_names().size(), threat_names + 1);
  EXPECT_EQ(host.threats.threat_names().back().name, "newtool.exe");
}

}  // namespace
}  // namespace kst::update
