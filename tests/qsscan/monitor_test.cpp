// The monitor thread against a driver played by the test (a device served in
// this process), and the path normalisation it relies on.
#include "qsscan/monitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/log.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "platform/win_error.h"
#include "qsscan/definitions_container.h"
#include "qsscan/native_path.h"
#include "tests/qsscan/test_files.h"
#include "tests/support/temp_prefix.h"
#include "ui/scripted_view.h"
#include "ui/virtual_time_event_loop.h"

namespace kst::qsscan {
namespace {

using namespace std::chrono_literals;

// --- Path normalisation ------------------------------------------------------------------

DeviceNameMap FixedMap() {
  // Stands in for the system's drive lookup: C: and D: resolve to device names and every other
  // drive to an empty string, so any other volume has no drive letter.
  return DeviceNameMap([](std::u16string_view drive) -> std::u16string {
    if (drive == u"C:") return u"\\Device\\HarddiskVolume1";
    if (drive == u"D:") return u"\\Device\\CdRom0";
    return u"";
  });
}

TEST(NativePathTest, FormsTheDriverReports) {
  // 300 characters, so every path built from it goes past the 259-character cut.
  const std::u16string long_tail(300, u'x');
  struct Case {
    std::u16string in;
    std::u16string out;
  };
  const Case cases[] = {
      {u"\\??\\C:\\dir\\a.exe", u"C:\\dir\\a.exe"},
      {u"\\??\\c:\\dir\\a.exe", u"c:\\dir\\a.exe"},
      {u"\\??\\UNC\\srv\\share\\a.exe", u"\\\\srv\\share\\a.exe"},
      {u"\\??\\unc\\srv\\share\\a.exe", u"\\\\srv\\share\\a.exe"},
      {u"\\Device\\HarddiskVolume1\\dir\\a.exe", u"C:\\dir\\a.exe"},
      {u"\\DEVICE\\harddiskvolume1\\a", u"C:\\a"},
      {u"\\Device\\CdRom0\\setup.exe", u"D:\\setup.exe"},
      // A volume without a drive letter, and too few backslashes: nothing to test.
      {u"\\Device\\HarddiskVolume7\\a.exe", u""},
      {u"\\Device\\HarddiskVolume1", u""},
      {u"abc", u"abc"},
      {u"\\a", u"\\a"},
      {u"C:\\plain.txt", u"C:\\plain.txt"},
      // Cut to 259 characters; a device path whose tail does not fit keeps the drive only.
      {u"\\??\\C:\\" + long_tail, (u"C:\\" + long_tail).substr(0, 259)},
      {u"\\Device\\HarddiskVolume1\\" + long_tail, u"C:"},
  };
  DeviceNameMap map = FixedMap();
  for (const Case& c : cases) {
    // The failure message narrows each UTF-16 unit to a char and keeps at most the first 40,
    // enough to tell these ASCII cases apart.
    EXPECT_EQ(NormalizeNativePath(c.in, map), c.out)
        << std::string(c.in.begin(), c.in.begin() + std::min<size_t>(c.in.size(), 40));
  }
}

// The drive lookup runs once for the whole table and runs again only when a device name is not in
// it; has_e lets the test add a drive between calls.
TEST(NativePathTest, MapIsBuiltOnceAndRebuiltWhenAVolumeIsMissing) {
  bool has_e = false;
  DeviceNameMap map([&](std::u16string_view drive) -> std::u16string {
    if (drive == u"C:") return u"\\Device\\HarddiskVolume1";
    if (drive == u"E:" && has_e) return u"\\Device\\HarddiskVolume2";
    return u"";
  });
  EXPECT_EQ(NormalizeNativePath(u"\\Device\\HarddiskVolume1\\a", map), u"C:\\a");
  EXPECT_EQ(NormalizeNativePath(u"\\Device\\HarddiskVolume1\\b", map), u"C:\\b");
  // The second path is on the same volume, so the table built for the first call is reused.
  EXPECT_EQ(map.builds(), 1u);
  has_e = true;  // a drive that appeared since
  // HarddiskVolume2 is not in the first table, which forces a second build that now finds E:.
  EXPECT_EQ(NormalizeNativePath(u"\\Device\\HarddiskVolume2\\a", map), u"E:\\a");
  EXPECT_EQ(map.builds(), 2u);
}

// With no lookup given, the map asks the platform's devices port; inside the temporary prefix that
// port reports C: as HarddiskVolume1.
TEST(NativePathTest, TheDevicesPortNamesTheFixedDrive) {
  kst::testing::TempPrefix prefix;
  DeviceNameMap map;
  EXPECT_EQ(NormalizeNativePath(u"\\Device\\HarddiskVolume1\\x.exe", map), u"C:\\x.exe");
}

// --- Monitor thread ------------------------------------------------------------------------

constexpr char kProgramFolder[] = "C:\\Program Files\\Kestrel";

// The driver's side of the device: paths to hand out, and what it was told.
class FakeDriver {
 public:
  // Serves the device from construction, so a monitor started afterwards finds it.
  FakeDriver() { Serve(); }
  void Serve() {
    // The handler runs for every request. Each call is counted, the treated code records the exact
    // input bytes, and the next-path code hands out at most one queued path.
    server_ = platform::DeviceServer::Create(
        "DozazOza", [this](uint32_t code, std::string_view in, uint32_t, std::string* out) {
          std::unique_lock lock(mu_);
          ++requests_;
          if (code == kCodeTreated) {
            treated_.emplace_back(in);
            return 0u;
          }
          // Any other control code is answered with the invalid-function error.
          if (code != kCodeNextPath) return platform::kErrorInvalidFunction;
          // A driver may hold a fetch until it has something (or for long).
          held_.wait_for(lock, std::chrono::seconds(hold_ ? 30 : 0),
                         [this] { return !pending_.empty() || !hold_; });
          // Queued errors are served before queued paths, one per fetch, so FailNext makes exactly
          // the next fetch fail.
          if (!errors_.empty()) {
            uint32_t error = errors_.front();
            errors_.pop_front();
            return error;
          }
          // With nothing queued and no hold, the fetch succeeds with no output bytes.
          if (pending_.empty()) return 0u;
          const std::u16string& path = pending_.front();
          // Sends the UTF-16 code units as raw bytes with the terminator: a 3-character path
          // becomes (3 + 1) * 2 = 8 bytes.
          out->assign(reinterpret_cast<const char*>(path.c_str()), (path.size() + 1) * 2);
          pending_.pop_front();
          return 0u;
        });
    ASSERT_NE(server_, nullptr);
  }
  ~FakeDriver() {
    // Releases any fetch parked under Hold(true) before the server goes, so it returns at once
    // instead of waiting out its 30 seconds.
    Hold(false);
    server_.reset();
  }
  // The flag is set under mu_ and then every waiter is woken, so a parked fetch rechecks its
  // predicate and answers with whatever is queued.
  void Hold(bool hold) {
    {
      std::lock_guard lock(mu_);
      hold_ = hold;
    }
    held_.notify_all();
  }
  // The notify lets a fetch held on an empty queue return with this path.
  void Add(std::u16string path) {
    {
      std::lock_guard lock(mu_);
      pending_.push_back(std::move(path));
    }
    held_.notify_all();
  }
  void FailNext(uint32_t error) {
    std::lock_guard lock(mu_);
    errors_.push_back(error);
  }
  std::vector<std::string> treated() {
    std::lock_guard lock(mu_);
    return treated_;
  }
  // True once every queued path and error has been handed out.
  bool drained() {
    std::lock_guard lock(mu_);
    return pending_.empty() && errors_.empty();
  }
  int requests() {
    std::lock_guard lock(mu_);
    return requests_;
  }

 private:
  std::mutex mu_;  // guards everything below
  std::condition_variable held_;
  bool hold_ = false;
  std::deque<std::u16string> pending_;
  std::deque<uint32_t> errors_;
  std::vector<std::string> treated_;
  int requests_ = 0;
  std::unique_ptr<platform::DeviceServer> server_;
};

// Polls up to 1000 times 10 ms apart, about ten seconds, plus one last check, so slow threads pass
// but a hang still fails.
template <typename Predicate>
bool Eventually(Predicate predicate) {
  for (int i = 0; i < 1000; ++i) {
    if (predicate()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return predicate();
}

// Each test gets its own prefix holding definitions in which the EICAR pair follows the
// kDroppedPairs filler pairs, a scripted view, and an engine whose notices run on a virtual clock.
class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string lead;
    for (size_t i = 0; i < kDroppedPairs; ++i) lead += "00000000000000000000000000000000\nX\n";
    lead += std::string(testing::kEicarSignature) + "\nEICAR-Test-File\n";
    prefix_.WriteHostFile(prefix_.Host(kProgramFolder) + "/kgdownload/qshn2.dat",
                          SealContainer(lead, {1, 2, 3, 4}));
    // Every detection dialog is answered with 1101, the Clean choice in the detection tests.
    view_ = std::make_unique<ui::ScriptedView>("dialog:145 => 1101\n", "");
    ui::SetView(view_.get());
    EngineOptions options;
    options.program_folder = kProgramFolder;
    // A virtual clock lets each notice's timed close happen without real waiting.
    options.notice_loop = [this]() -> std::unique_ptr<ui::EventLoop> {
      return std::make_unique<ui::VirtualTimeEventLoop>(&clock_);
    };
    engine_ = std::make_unique<ScanEngine>(options);
  }
  // The monitor is destroyed before notices are awaited, and the view is cleared only after, since
  // pending notices still show through it.
  void TearDown() override {
    monitor_.reset();
    engine_->WaitForNotices();
    ui::SetView(nullptr);
  }
  std::unique_ptr<Monitor> MakeMonitor() {
    return std::make_unique<Monitor>(*engine_, MonitorTimes{1, 1, 5});
  }
  std::string Log() {
    return kst::testing::ReadHostFile(*platform::ToHostPath(core::LogFilePath()));
  }

  kst::testing::TempPrefix prefix_;
  platform::FakeClock clock_;
  std::unique_ptr<ui::ScriptedView> view_;
  std::unique_ptr<ScanEngine> engine_;
  std::unique_ptr<Monitor> monitor_;
};

TEST_F(MonitorTest, InfectedFileIsTreatedAndTheDriverTold) {
  FakeDriver driver;
  prefix_.WriteHostFile(prefix_.Host("C:\\files") + "/eicar.com", testing::EicarTestFile());
  prefix_.WriteHostFile(prefix_.Host("C:\\files") + "/clean.txt", "clean");
  monitor_ = MakeMonitor();
  ASSERT_EQ(monitor_->Start(), 1);
  EXPECT_EQ(monitor_->Start(), 0);  // one thread at a time
  driver.Add(u"\\Device\\HarddiskVolume1\\files\\clean.txt");
  driver.Add(u"\\??\\C:\\files\\eicar.com");
  ASSERT_TRUE(Eventually([&] { return !driver.treated().empty(); }));
  EXPECT_EQ(platform::GetFileAttributes("C:\\files\\eicar.com"), platform::kInvalidFileAttributes);
  EXPECT_NE(platform::GetFileAttributes("C:\\files\\clean.txt"), platform::kInvalidFileAttributes);
  // The path exactly as fetched, with its terminator.
  const std::u16string fetched = u"\\??\\C:\\files\\eicar.com";
  EXPECT_EQ(driver.treated(),
            std::vector<std::string>{std::string(reinterpret_cast<const char*>(fetched.c_str()),
                                                 (fetched.size() + 1) * 2)});
}

// Stop returns 1 even with no thread. After it, the request count must stay flat across 100 ms,
// showing the loop ended, and a second Start fetches again.
TEST_F(MonitorTest, StopEndsTheThreadAndAnotherStartBeginsAgain) {
  FakeDriver driver;
  monitor_ = MakeMonitor();
  EXPECT_EQ(monitor_->Stop(), 1);  // nothing recorded: still 1
  ASSERT_EQ(monitor_->Start(), 1);
  ASSERT_TRUE(Eventually([&] { return driver.requests() > 0; }));
  EXPECT_EQ(monitor_->Stop(), 1);
  EXPECT_FALSE(monitor_->running());
  std::this_thread::sleep_for(100ms);
  const int after_stop = driver.requests();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(driver.requests(), after_stop) << "a stopped monitor still fetches";
  EXPECT_EQ(monitor_->Start(), 1);
  EXPECT_TRUE(Eventually([&] { return driver.requests() > after_stop; }));
}

// The driver parks the first fetch for up to 30 seconds while Eventually gives up after about 10,
// so passing means Stop cut the parked fetch short.
TEST_F(MonitorTest, StopCancelsAFetchTheDriverHolds) {
  FakeDriver driver;
  driver.Hold(true);
  monitor_ = MakeMonitor();
  ASSERT_EQ(monitor_->Start(), 1);
  ASSERT_TRUE(Eventually([&] { return driver.requests() > 0; }));
  ASSERT_EQ(Monitor::live_threads(), 1);
  monitor_->Stop();
  // Well before the driver would let the fetch go by itself.
  EXPECT_TRUE(Eventually([&] { return Monitor::live_threads() == 0; }));
}

// With no device served the thread ends on its own, yet Start still returns 0 because the monitor
// keeps the thread recorded.
TEST_F(MonitorTest, WithoutTheDeviceTheThreadEndsButStaysRecorded) {
  monitor_ = MakeMonitor();
  EXPECT_EQ(monitor_->Start(), 1);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(monitor_->Start(), 0);
}

// Error 122 is the Windows insufficient-buffer code; the monitor logs it and fetches on, then logs
// the lost device and picks up a new server under the same name, still treating what it hands out.
TEST_F(MonitorTest, FetchFailuresAndAVanishedDeviceAreLoggedAndSurvived) {
  auto driver = std::make_unique<FakeDriver>();
  driver->FailNext(platform::kErrorInsufficientBuffer);
  monitor_ = MakeMonitor();
  ASSERT_EQ(monitor_->Start(), 1);
  ASSERT_TRUE(Eventually([&] { return driver->drained(); }));
  driver.reset();  // the substitute died
  ASSERT_TRUE(Eventually([&] { return Log().find("device is gone") != std::string::npos; }));
  driver = std::make_unique<FakeDriver>();
  prefix_.WriteHostFile(prefix_.Host("C:\\files") + "/late.com", testing::EicarTestFile());
  driver->Add(u"\\Device\\HarddiskVolume1\\files\\late.com");
  EXPECT_TRUE(Eventually([&] { return !driver->treated().empty(); }));
  const std::string log = Log();
  EXPECT_NE(log.find("can't fetch the next path, error code=122"), std::string::npos) << log;
}

}  // namespace
}  // namespace kst::qsscan
