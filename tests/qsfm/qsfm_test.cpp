// The driver substitute, started as a service of a prefix and reached through
// its device, once per file-activity backend.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/devices.h"
#include "platform/services.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"
#include "tools/qsfm/native_path.h"
#include "tools/qsfm/report_queue.h"

namespace kst::qsfm {
namespace {

namespace fs = std::filesystem;
using testing::TempPrefix;

// These are device control codes. kCodeNextPath fetches the next reported path, and kCodeTreated
// passes a path to the substitute, which then writes it to its log.
constexpr uint32_t kCodeNextPath = 0x0022200C;
constexpr uint32_t kCodeTreated = 0x00222010;
// This is the Windows path of the driver image inside the prefix, used as the service's binary
// path.
constexpr char kDriver[] = "C:\\Program Files\\Kestrel\\qsfm.sys";

// Starts the substitute in `prefix` with the given backend; null on failure.
std::unique_ptr<platform::Service> StartSubstitute(const TempPrefix& prefix, const char* backend) {
  // The built qsfm.sys is copied into the prefix so that the path in the service configuration
  // exists when the service starts.
  fs::create_directories(fs::path(prefix.Host(kDriver)).parent_path());
  fs::copy_file(testing::ToolPath("qsfm.sys"), prefix.Host(kDriver), fs::copy_options::overwrite_existing);
  auto manager = platform::ServiceManager::Open(platform::kScManagerAllAccess);
  platform::ServiceConfig config{"qsfm", "qsfm", platform::kServiceKernelDriver,
                                 platform::kServiceDemandStart, platform::kServiceErrorNormal,
                                 kDriver};
  auto service = manager->CreateService(config, platform::kServiceAllAccess);
  // The backend is chosen through an environment variable. It is set only around Start and removed
  // afterwards, so later calls see no leftover value.
  setenv("KESTREL_QSFM_BACKEND", backend, 1);
  bool started = service && service->Start();
  unsetenv("KESTREL_QSFM_BACKEND");
  // When Start fails, the created service object is dropped and null is returned.
  return started ? std::move(service) : nullptr;
}

// Each backend name passed as the test parameter runs every TEST_P, with a fresh prefix, service
// and device each time.
class SubstituteTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    service_ = StartSubstitute(prefix_, GetParam());
    // Only fanotify may fail to start without failing the test; that case is skipped. A failure
    // with inotify is an error.
    if (!service_ && std::string(GetParam()) == "fanotify")
      GTEST_SKIP() << "fanotify is not allowed here";
    ASSERT_NE(service_, nullptr) << platform::GetLastError();
    device_ = platform::OpenDevice("\\\\.\\DozazOza");
    ASSERT_NE(device_, nullptr);
  }

  // Fetches paths until one equals `want` or about 10 s passed; everything
  // fetched on the way is kept in seen_.
  bool FetchUntil(const std::u16string& want) {
    // There are 1000 rounds. An empty answer sleeps 10 ms, so an idle wait lasts about 10 s. A
    // failed call stores its error code and retries without sleeping.
    for (int i = 0; i < 1000; ++i) {
      char16_t buffer[1024] = {};
      uint32_t got = 0;
      if (!device_->IoControl(kCodeNextPath, nullptr, 0, buffer, sizeof buffer, &got)) {
        errors_.push_back(platform::GetLastError());
        continue;
      }
      if (got == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      // The buffer is zeroed before each call, so building the string stops at the path's
      // terminating NUL.
      seen_.push_back(buffer);
      if (seen_.back() == want) return true;
    }
    return false;
  }

  std::string SeenText() const {
    std::string text;
    for (const auto& p : seen_) text += ToUtf8(p) + "\n";
    return text;
  }

  TempPrefix prefix_;
  std::unique_ptr<platform::Service> service_;
  std::unique_ptr<platform::DeviceHandle> device_;
  std::vector<std::u16string> seen_;
  // These are the error codes of failed fetches. Most tests expect none; the long-path test
  // expects exactly one.
  std::vector<uint32_t> errors_;
};

TEST_P(SubstituteTest, ReportsWrittenFilesInNativeForm) {
  // A file under the prefix's `C:\` comes back in native form, below `\Device\HarddiskVolume1`.
  prefix_.WriteHostFile(prefix_.Host("C:\\eicar.com"), "X5O!");
  EXPECT_TRUE(FetchUntil(u"\\Device\\HarddiskVolume1\\eicar.com")) << SeenText();
  // A folder made after the start is watched too, with what appeared in it.
  prefix_.WriteHostFile(prefix_.Host("C:\\new\\deeper\\b.txt"), "b");
  EXPECT_TRUE(FetchUntil(u"\\Device\\HarddiskVolume1\\new\\deeper\\b.txt")) << SeenText();
  // Not UTF-8: the name still arrives, the bad byte replaced.
  prefix_.WriteHostFile(prefix_.Host("C:\\") + "/bad\xff.txt", "c");
  EXPECT_TRUE(FetchUntil(u"\\Device\\HarddiskVolume1\\bad\uFFFD.txt")) << SeenText();
  EXPECT_TRUE(errors_.empty());
}

TEST_P(SubstituteTest, APathLongerThanTheBufferIsRefusedAndTheNextOneFollows) {
  std::string windows = "C:";
  // Five 240-character folders make the path about 1216 characters before the device prefix is
  // added. That is more than the 1024 char16_t buffer FetchUntil passes.
  for (int i = 0; i < 5; ++i) windows += "\\" + std::string(240, static_cast<char>('a' + i));
  prefix_.WriteHostFile(prefix_.Host(windows + "\\long.txt"), "x");
  // Reports of the folders' creation may come first; wait for the long one.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  prefix_.WriteHostFile(prefix_.Host("C:\\after.txt"), "y");
  EXPECT_TRUE(FetchUntil(u"\\Device\\HarddiskVolume1\\after.txt")) << SeenText();
  // The long path costs exactly one refused fetch with kErrorInsufficientBuffer. The next report
  // is still delivered, and the service log says "too long".
  EXPECT_EQ(errors_, std::vector<uint32_t>{platform::kErrorInsufficientBuffer});
  EXPECT_NE(testing::ReadHostFile(platform::ServiceLogPath("qsfm")).find("too long"),
            std::string::npos);
}

TEST_P(SubstituteTest, TreatedPathReachesTheSubstitute) {
  const std::u16string path = u"\\Device\\HarddiskVolume1\\gone.exe";
  uint32_t got = 0;
  // The input size is in bytes and includes the terminating NUL: (size + 1) * 2.
  ASSERT_TRUE(device_->IoControl(kCodeTreated, path.c_str(),
                                 static_cast<uint32_t>((path.size() + 1) * 2), nullptr, 0, &got));
  // A code the device does not know fails with kErrorInvalidFunction.
  EXPECT_FALSE(device_->IoControl(0x00222014, nullptr, 0, nullptr, 0, &got));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidFunction);
  // The log is read only after the service has stopped.
  ASSERT_TRUE(service_->Control(platform::kServiceControlStop, nullptr));
  std::string log = testing::ReadHostFile(platform::ServiceLogPath("qsfm"));
  EXPECT_NE(log.find("treated \\Device\\HarddiskVolume1\\gone.exe"), std::string::npos) << log;
}

TEST_P(SubstituteTest, AFloodIsBoundedAndSaysWhatItDropped) {
  const std::string dir = prefix_.Host("C:\\flood");
  fs::create_directories(dir);
  // The pause gives the substitute time to start watching the new folder before the flood begins.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // 10,000 new files are meant to exceed the report bound, so the log polling below waits up to
  // about 10 s for a "dropped" line.
  for (int i = 0; i < 10'000; ++i) prefix_.WriteHostFile(dir + "/f" + std::to_string(i), "");
  std::string log;
  for (int i = 0; i < 500 && log.find("dropped") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    log = testing::ReadHostFile(platform::ServiceLogPath("qsfm"));
  }
  EXPECT_NE(log.find("dropped"), std::string::npos) << log;
  // Still serving: the oldest reports are there to fetch.
  EXPECT_TRUE(FetchUntil(u"\\Device\\HarddiskVolume1\\flood\\f0")) << SeenText();
}

TEST_P(SubstituteTest, EndsByItselfWhenItsPrefixIsDeleted) {
  platform::ServiceStatus status;
  ASSERT_TRUE(service_->QueryStatus(&status));
  // The service's process ID is used to watch its /proc entry.
  const std::string proc = "/proc/" + std::to_string(status.pid);
  fs::remove(prefix_.dir() + "/machine.ini");
  bool ended = false;
  for (int i = 0; i < 500 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string stat = testing::ReadHostFile(proc + "/stat");
    // The process counts as ended once its stat file can no longer be read (an empty result) or
    // its state field shows Z, meaning a zombie.
    ended = stat.empty() || stat.find(") Z") != std::string::npos;
  }
  EXPECT_TRUE(ended);
}

// Every TEST_P above runs once with "inotify" and once with "fanotify".
INSTANTIATE_TEST_SUITE_P(Backends, SubstituteTest, ::testing::Values("inotify", "fanotify"));

// Only the kernel's access notification sees a program start.
TEST(SubstituteFanotifyTest, ReportsStartedProgramsInDosDeviceForm) {
  TempPrefix prefix;
  auto service = StartSubstitute(prefix, "fanotify");
  if (!service) GTEST_SKIP() << "fanotify is not allowed here";
  std::string log = testing::ReadHostFile(platform::ServiceLogPath("qsfm"));
  // The substitute may be running without fanotify; the test is skipped unless its log says it is
  // serving with fanotify.
  if (log.find("serving with fanotify") == std::string::npos) GTEST_SKIP() << log;
  auto device = platform::OpenDevice("\\\\.\\DozazOza");
  ASSERT_NE(device, nullptr);
  fs::create_directories(prefix.Host("C:\\bin"));
  // /bin/true is copied into the prefix and run from there in a child process, so that starting a
  // program triggers the access notification.
  fs::copy_file("/bin/true", prefix.Host("C:\\bin") + "/true.exe");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string exe = prefix.Host("C:\\bin\\true.exe");
  pid_t child = fork();
  if (child == 0) {
    execl(exe.c_str(), exe.c_str(), nullptr);
    // The exit with 127 is reached only if execl fails.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  bool found = false;
  std::string seen;
  for (int i = 0; i < 500 && !found; ++i) {
    char16_t buffer[1024] = {};
    uint32_t got = 0;
    // A fetch counts only when the call succeeds and returns bytes. Otherwise the loop sleeps 10
    // ms, giving about 5 s in all.
    if (device->IoControl(kCodeNextPath, nullptr, 0, buffer, sizeof buffer, &got) && got) {
      seen += ToUtf8(buffer) + "\n";
      found = std::u16string(buffer) == u"\\??\\C:\\bin\\true.exe";
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  EXPECT_TRUE(found) << seen;
}

TEST(ReportQueueTest, BoundedWithoutRepeatsAndCountsDrops) {
  // The capacity is 2. Pushing a path that is already waiting returns true but does not add a
  // second copy. A push into a full queue returns false and counts one drop. TakeDropped returns
  // that count and resets it to zero. Once a path has been popped it may be queued again, and pops
  // come out oldest first.
  ReportQueue queue(2);
  EXPECT_TRUE(queue.Push(u"a"));
  EXPECT_TRUE(queue.Push(u"a"));  // already waiting: taken once
  EXPECT_TRUE(queue.Push(u"b"));
  EXPECT_FALSE(queue.Push(u"c"));
  EXPECT_EQ(queue.TakeDropped(), 1u);
  EXPECT_EQ(queue.TakeDropped(), 0u);
  std::u16string path;
  ASSERT_TRUE(queue.Pop(&path));
  EXPECT_EQ(path, u"a");
  EXPECT_TRUE(queue.Push(u"a"));  // fetched, so it may wait again
  ASSERT_TRUE(queue.Pop(&path));
  EXPECT_EQ(path, u"b");
  ASSERT_TRUE(queue.Pop(&path));
  EXPECT_EQ(path, u"a");
  EXPECT_FALSE(queue.Pop(&path));
}

}  // namespace
}  // namespace kst::qsfm
