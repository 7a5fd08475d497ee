// KstApp.exe as a real process in a prefix made by kst-setup, updating from
// a loopback server that serves a folder made by kst-dbtool publish: the
// manual update ("KstApp.exe update" handed to the running program) installs
// what is new, and the running program uses it at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/registry.h"
#include "qsscan/signature.h"
#include "tests/qsscan/test_files.h"
#include "tests/support/installed_suite.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/running_program.h"

namespace kst::update {
namespace {

using kst::testing::HttpAnswer;
using kst::testing::ReadHostFile;
using kst::testing::RunTool;
using kst::testing::ToolPath;
using kst::testing::WaitFor;
using platform::RegRoot;

constexpr char kFolder[] = "C:\\Program Files\\Kestrel";
constexpr auto& kExe = kst::testing::kInstalledApp;
constexpr char kSample[] = "C:\\Documents and Settings\\user\\sample.bin";
constexpr char kEicar[] = "C:\\Documents and Settings\\user\\eicar.com";

class KstAppUpdateTest : public kst::testing::InstalledSuiteTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InstalledSuiteTest::SetUp());
    prefix_.Put(kSample, "a file that only the new definitions know");
    prefix_.Put(kEicar, qsscan::testing::EicarTestFile());

    // The vendor's side: the sample sources plus what is new.
    const std::string sources = prefix_.dir() + "/sources";
    std::filesystem::create_directories(sources);
    for (const char* name : {"threats.txt", "websites.txt", "definitions.txt"}) {
      std::filesystem::copy_file(std::string(KESTREL_SOURCE_DIR) + "/data/db/" + name,
                                 sources + "/" + name);
    }
    const auto signature = qsscan::FileSignature(kSample);
    ASSERT_TRUE(signature);
    std::ofstream(sources + "/definitions.txt", std::ios::app)
        << "sig " << qsscan::SignatureText(*signature) << " Only.In.The.New\n";
    std::ofstream(sources + "/websites.txt", std::ios::app) << "3 http://new-phish.example\n";
    www_ = prefix_.dir() + "/www";
    const auto publish = RunTool({ToolPath("kst-dbtool"), "publish", sources, www_ + "/kestrel",
                                  "--db-version", "9"},
                                 prefix_.dir());
    ASSERT_EQ(publish.exit_code, 0) << publish.output;
    server_.ServeFolder(www_);

    ASSERT_TRUE(core::WriteRegString(RegRoot::kLocalMachine, core::kSettingsKey,
                                     core::setting::kUpdateUrl, server_.Url("/kestrel/update/")));
    ASSERT_TRUE(core::WriteRegString(RegRoot::kLocalMachine, core::kSettingsKey,
                                     core::setting::kDefinitionsUrl, server_.Url("/kestrel/defs/")));
    // Website checking on, so the running program's website list can be asked.
    ASSERT_TRUE(core::SetIntSetting(core::kSettingsSection, core::setting::kCkrl, 1));

    WriteScript("* => IDOK always\n");
    ASSERT_NO_FATAL_FAILURE(StartAppAtFirstPanel());
  }
  void TearDown() override {
    InstalledSuiteTest::TearDown();
    server_.Stop();
  }

  // Runs the update in the running program, waits for its window to close
  // and returns what the transcript gained meanwhile.
  // `through_tool`: kst-update, which hands the update to the running program.
  std::string UpdateNow(bool through_tool = false) {
    const size_t before = ReadHostFile(transcript_).size();
    const auto second = through_tool ? RunTool({ToolPath("kst-update")}, prefix_.dir())
                                     : RunTool({prefix_.Host(kExe), "update"}, prefix_.dir());
    EXPECT_EQ(second.exit_code, 0) << second.output;
    if (through_tool) {
      EXPECT_NE(second.output.find("Kestrel is running"), std::string::npos) << second.output;
    }
    std::string gained;
    EXPECT_TRUE(WaitFor(
        [&] {
          gained = ReadHostFile(transcript_).substr(before);
          return gained.find("\"event\":\"close\",\"dialog\":\"1176\"") != std::string::npos;
        },
        30'000))
        << ReadHostFile(transcript_);
    // A message box follows the window's closing at once, if there is one.
    WaitFor([&] { return false; }, 300);
    return ReadHostFile(transcript_).substr(before);
  }
  std::string Installed(const std::string& name) {
    return prefix_.Get(std::string(kFolder) + "\\kgdownload\\" + name);
  }
  std::string Published(const std::string& relative) {
    return ReadHostFile(www_ + "/kestrel/" + relative);
  }
  // What the running program answers the browser add-on about an address.
  int32_t WebTypeOf(const std::string& address) {
    core::WriteRegString(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kWebAddressForDll,
                         address);
    if (!WaitFor(
            [&] {
              return core::ReadRegString(RegRoot::kCurrentUser, core::kSettingsKey,
                                         core::setting::kWebAnswerForDll) == address;
            },
            5'000)) {
      return -100;
    }
    uint32_t type = 0;
    core::ReadRegDword(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kWebAddressType,
                       &type);
    return static_cast<int32_t>(type);
  }
  // The engine's answer for a file, from a fresh load of the installed
  // definitions by a stand-in program of the installation folder.
  std::string ScanWithInstalledDefinitions(const std::string& path) {
    const std::string probe = prefix_.Host(std::string(kFolder) + "\\probe.exe");
    std::filesystem::copy_file(ToolPath("qsscan_probe"), probe,
                               std::filesystem::copy_options::overwrite_existing);
    const auto run = RunTool(
        {probe, prefix_.Host(std::string(kFolder) + "\\qsscan.dll"), "scan:" + path}, prefix_.dir());
    return run.output;
  }

  kst::testing::LoopbackHttpServer server_;
  std::string www_;
};

TEST_F(KstAppUpdateTest, ManualUpdateInstallsWhatIsNewAndTheProgramUsesIt) {
  EXPECT_EQ(WebTypeOf("http://new-phish.example/login"), 0);
  const std::string first = UpdateNow();
  for (const auto& [file, published] :
       {std::pair{"kgseed.dat", "update/kgseed.dat"}, {"kgwseed.dat", "update/kgwseed.dat"},
        {"qshn.dat", "defs/qs_scan/qshn.dat"}, {"qshn2.dat", "defs/qs_scan/qshn2.dat"}}) {
    EXPECT_EQ(Installed(file), Published(published)) << file;
  }
  int32_t version = 0;
  core::GetIntSetting(core::kSettingsSection, core::setting::kHackVer, &version);
  EXPECT_EQ(version, 9);
  // The running program reloaded its website list.
  EXPECT_EQ(WebTypeOf("http://www.new-phish.example/login"), 3);
  EXPECT_NE(ScanWithInstalledDefinitions(kSample).find("1 Only.In.The.New"), std::string::npos);
  EXPECT_EQ(first.find("You already have the latest definitions."), std::string::npos);

  // Nothing new the second time.
  EXPECT_NE(UpdateNow(true).find("You already have the latest definitions."), std::string::npos);
}

TEST_F(KstAppUpdateTest, TruncatedDefinitionsLeaveTheOldOnesDetecting) {
  const std::string old_definitions = Installed("qshn2.dat");
  HttpAnswer truncated = HttpAnswer::Text(Published("defs/qs_scan/qshn2.dat"));
  truncated.close_after = truncated.body.size() / 2;
  server_.Set("/kestrel/defs/qs_scan/qshn2.dat", truncated);
  UpdateNow();
  EXPECT_EQ(Installed("qshn2.dat"), old_definitions);
  EXPECT_EQ(Installed("kgwseed.dat"), Published("update/kgwseed.dat"));
  const std::string eicar = ScanWithInstalledDefinitions(kEicar);
  EXPECT_NE(eicar.find("1 EICAR-Test-File"), std::string::npos) << eicar;
  EXPECT_EQ(ScanWithInstalledDefinitions(kSample).find("Only.In.The.New"), std::string::npos);
}

}  // namespace
}  // namespace kst::update
