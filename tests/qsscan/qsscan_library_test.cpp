// The built qsscan.dll as a caller sees it: loaded at run time by a program
// whose installation folder holds kgdownload\qshn2.dat.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <thread>

#include "platform/services.h"

#include "tests/qsscan/test_files.h"
#include "tests/support/temp_prefix.h"

namespace kst::qsscan {
namespace {

namespace fs = std::filesystem;

// The container written from its rules, not with the engine's own code:
// XOR with the key, then the key, then the byte sum of the scrambled body.
std::string Container(const std::string& body, const uint8_t key[4]) {
  // The trailer is the 4 key bytes, then the 32-bit sum lowest byte first. Body "AB" with key A5
  // 01 … scrambles to E4 43, sum 0x127, so the last four bytes are 27 01 00 00.
  std::string out;
  uint32_t sum = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    const auto b = static_cast<uint8_t>(body[i] ^ key[i % 4]);
    out += static_cast<char>(b);
    // The sum runs over the scrambled bytes, not the plain body, and wraps modulo 2^32.
    sum += b;
  }
  out.append(reinterpret_cast<const char*>(key), 4);
  for (int i = 0; i < 4; ++i) out += static_cast<char>(sum >> (8 * i));
  return out;
}

// Each test builds an installation folder in the prefix and copies the library and the probe into
// it, since the library looks for its definitions beside the loading program; one infected and one
// clean file are written too.
class QsscanLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_ = prefix_.Host("C:\\Program Files\\Kestrel");
    fs::create_directories(install_ + "/kgdownload");
    fs::copy_file(kst::testing::ToolPath("qsscan.dll"), install_ + "/qsscan.dll");
    fs::copy_file(kst::testing::ToolPath("qsscan_probe"), install_ + "/probe");
    prefix_.WriteHostFile(prefix_.Host("C:\\files") + "/eicar.com", testing::EicarTestFile());
    prefix_.WriteHostFile(prefix_.Host("C:\\files") + "/clean.txt", "clean content");
  }
  void InstallDefinitions(const std::string& body) {
    static const uint8_t kKey[4] = {0xA5, 0x01, 0x7F, 0xFE};
    prefix_.WriteHostFile(install_ + "/kgdownload/qshn2.dat", Container(body, kKey));
  }
  // Runs the probe as a separate process with the prefix folder as working directory and returns
  // its standard output; a non-zero exit fails the test but the output is still returned.
  std::string Run(const std::vector<std::string>& commands) {
    std::vector<std::string> argv = {install_ + "/probe", install_ + "/qsscan.dll"};
    argv.insert(argv.end(), commands.begin(), commands.end());
    const auto result = kst::testing::RunTool(argv, prefix_.dir());
    EXPECT_EQ(result.exit_code, 0) << result.output;
    return result.output;
  }

  kst::testing::TempPrefix prefix_;
  std::string install_;
};

// Only the last of count pairs carries the given signature; the rest get their index as 32 hex
// digits, so pair 10 is thirty zeros then 0A, named Name10.
std::string Pairs(size_t count, const std::string& last_signature, const std::string& last_name) {
  std::string body;
  for (size_t i = 0; i + 1 < count; ++i) {
    char line[64];
    std::snprintf(line, sizeof(line), "%032zX\nName%zu\n", i, i);
    body += line;
  }
  return body + last_signature + "\n" + last_name + "\n";
}

// The exports must resolve by plain C names, while a mangled C++ engine method must not resolve at
// all.
TEST_F(QsscanLibraryTest, ExportsAreCLinkage) {
  void* library = dlopen(kst::testing::ToolPath("qsscan.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_NE(dlsym(library, "ScanOneFile"), nullptr);
  EXPECT_NE(dlsym(library, "ReloadKGDB"), nullptr);
  // Nothing of the engine's inside leaks out.
  EXPECT_EQ(dlsym(library, "_ZN3kst6qsscan10ScanEngine11ScanOneFileEPKcPci"), nullptr);
  dlclose(library);
}

// The view and the event loop the library shows its dialogs through are the
// loading program's, not copies of its own.
TEST_F(QsscanLibraryTest, UsesTheUiOfTheProcessThatLoadsIt) {
  void* library = dlopen(kst::testing::ToolPath("qsscan.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  // dladdr names the object that defines each symbol; both must come from kst_ui.dll, so the
  // library shares the loader's current view and event loop.
  for (const char* symbol : {"_ZN3kst2ui11CurrentViewEv", "_ZN3kst2ui16CurrentEventLoopEv"}) {
    Dl_info info{};
    void* address = dlsym(library, symbol);
    ASSERT_NE(address, nullptr) << symbol;
    ASSERT_NE(dladdr(address, &info), 0) << symbol;
    EXPECT_TRUE(std::string_view(info.dli_fname).ends_with("/kst_ui.dll")) << info.dli_fname;
  }
  dlclose(library);
}

// With the signature in pair 50,001 it is found, and the 50,000-pair case below shows the first
// 50,000 pairs are not used. A missing file, like a clean one, gives 0 and an empty name.
TEST_F(QsscanLibraryTest, The50001stPairDetects) {
  InstallDefinitions(Pairs(50'001, testing::kEicarSignature, "Test.Virus.A"));
  EXPECT_EQ(
      Run({"scan:C:\\files\\eicar.com", "scan:C:\\files\\clean.txt", "scan:C:\\files\\missing"}),
      "1 Test.Virus.A\n0 \n0 \n");
}

TEST_F(QsscanLibraryTest, FiftyThousandPairsDetectNothing) {
  InstallDefinitions(Pairs(50'000, testing::kEicarSignature, "Test.Virus.A"));
  EXPECT_EQ(Run({"scan:C:\\files\\eicar.com"}), "0 \n");
}

TEST_F(QsscanLibraryTest, ChecksumOneOffLoadsNothing) {
  InstallDefinitions(Pairs(50'001, testing::kEicarSignature, "Test.Virus.A"));
  const std::string path = install_ + "/kgdownload/qshn2.dat";
  std::string image = kst::testing::ReadHostFile(path);
  // The byte at size − 4 is the lowest byte of the stored sum, so adding one makes the check fail
  // by exactly one.
  image[image.size() - 4] = static_cast<char>(image[image.size() - 4] + 1);
  prefix_.WriteHostFile(path, image);
  EXPECT_EQ(Run({"scan:C:\\files\\eicar.com"}), "0 \n");
}

// install: only copies the file, so the second scan still uses the first load; only reload, which
// prints 1, brings in the new file. The staged file uses another key, so the key is taken from the
// file itself.
TEST_F(QsscanLibraryTest, ReloadPicksUpReplacedDefinitions) {
  InstallDefinitions(Pairs(50'001, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "Other"));
  const std::string staged = prefix_.dir() + "/staged.dat";
  static const uint8_t kKey[4] = {1, 2, 3, 4};
  prefix_.WriteHostFile(staged,
                        Container(Pairs(50'001, testing::kEicarSignature, "Test.Virus.A"), kKey));
  EXPECT_EQ(Run({"scan:C:\\files\\eicar.com", "install:" + staged, "scan:C:\\files\\eicar.com",
                 "reload", "scan:C:\\files\\eicar.com"}),
            "0 \n0 \n1\n1 Test.Virus.A\n");
}

// --- The real-time monitor's exports ------------------------------------------------------

class MonitorExportsTest : public QsscanLibraryTest {
 protected:
  // Without qsfm.sys in the installation folder, install and uninstall both refuse with the
  // message and 0.
  void InstallDriver() { fs::copy_file(kst::testing::ToolPath("qsfm.sys"), install_ + "/qsfm.sys"); }
  std::vector<platform::ServiceManager::Entry> Services() {
    return platform::ServiceManager::Open(platform::kScManagerConnect)->List();
  }
};

TEST_F(MonitorExportsTest, WithoutTheDriverFileNothingIsInstalled) {
  EXPECT_EQ(Run({"install-monitor"}), "Driver: 'qsfm' is not in the current directory. \n0\n");
  EXPECT_TRUE(Services().empty());
  EXPECT_EQ(Run({"uninstall-monitor"}), "Driver: 'qsfm' is not in the current directory. \n0\n");
}

// Installing twice reports 1 both times and still yields a single qsfm service, registered with
// the installation folder's Windows path and running.
TEST_F(MonitorExportsTest, InstallRunsTheDriverAndUninstallRemovesIt) {
  InstallDriver();
  EXPECT_EQ(Run({"install-monitor", "install-monitor"}), "1\n1\n");
  auto services = Services();
  ASSERT_EQ(services.size(), 1u);
  EXPECT_EQ(services[0].config.name, "qsfm");
  EXPECT_EQ(services[0].config.binary_path, "C:\\Program Files\\Kestrel\\qsfm.sys");
  EXPECT_EQ(services[0].status.current_state, platform::kServiceRunning);
  EXPECT_EQ(Run({"uninstall-monitor"}), "1\n");
  EXPECT_TRUE(Services().empty());
}

// A thread in this process plays the other program: it waits up to about 10 s for the service to
// run, then 200 ms more, and writes the EICAR file while the probe sleeps and waits for it to
// vanish.
TEST_F(MonitorExportsTest, AFileWrittenByAnotherProcessIsDetectedAndTreated) {
  InstallDefinitions(Pairs(50'001, testing::kEicarSignature, "EICAR-Test-File"));
  InstallDriver();
  const std::string script = prefix_.dir() + "/answers.txt";
  const std::string transcript = prefix_.dir() + "/transcript.jsonl";
  prefix_.WriteHostFile(script, "dialog:145 => 1101\n");
  const std::string target = prefix_.Host("C:\\") + "/dropped.com";
  std::thread writer([&] {
    for (int i = 0; i < 1000; ++i) {
      auto services = Services();
      if (!services.empty() && services[0].status.current_state == platform::kServiceRunning) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    prefix_.WriteHostFile(target, testing::EicarTestFile());
  });
  // The scripted UI, its answer file and the transcript path reach the probe through the
  // environment, so dialog 145 is answered 1101 and the file treated.
  std::vector<std::string> argv = {install_ + "/probe", install_ + "/qsscan.dll", "install-monitor",
                                   "start-monitor", "sleep:300", "wait-gone:" + target,
                                   // The treated notice follows the removal; stopping the
                                   // monitor before it is sent would lose it.
                                   "wait-text:" + platform::ServiceLogPath("qsfm") +
                                       "=treated \\Device\\HarddiskVolume1\\dropped.com",
                                   "stop-monitor"};
  const auto result = kst::testing::RunTool(
      argv, prefix_.dir(), {{"KESTREL_UI", "scripted"}, {"KESTREL_UI_SCRIPT", script},
                            {"KESTREL_UI_TRANSCRIPT", transcript}});
  writer.join();
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_FALSE(fs::exists(target)) << result.output;
  EXPECT_NE(result.output.find("C:\\dropped.com"), std::string::npos) << result.output;
  EXPECT_NE(kst::testing::ReadHostFile(transcript).find("EICAR-Test-File"), std::string::npos);
  platform::StopAllServices();
  EXPECT_NE(kst::testing::ReadHostFile(platform::ServiceLogPath("qsfm"))
                .find("treated \\Device\\HarddiskVolume1\\dropped.com"),
            std::string::npos);
}

}  // namespace
}  // namespace kst::qsscan
