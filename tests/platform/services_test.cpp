/*
 * Tests the service manager and the device layer inside a prefix: a copy of service_probe is
 * installed as a driver image, and services made from it are created, started as real processes,
 * controlled, deleted and listed. A started probe serves the device KstProbe, which the device
 * tests open and send control codes to. Every failing call is followed by a GetLastError check of
 * the specific error code. The fixture opens a full-access manager in its prefix, and TearDown
 * calls StopAllServices after each test. A last test checks the native device names given to drive
 * letters.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "platform/devices.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempPrefix;

// Alive and not a zombie waiting for whoever adopted it.
bool Lives(uint32_t pid) {
  // The process state is the character two places after the last ')' in /proc/<pid>/stat; rfind
  // skips any ')' inside the command name, and a read with no ')' counts as not living.
  std::string stat = testing::ReadHostFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// The Windows path inside the prefix where SetUp copies the probe.
constexpr char kImage[] = "C:\\Windows\\system32\\drivers\\probe.sys";

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared so a mode set by an earlier test cannot reach probes this test starts.
    unsetenv("SERVICE_PROBE");
    fs::create_directories(prefix_.Host("C:\\Windows\\system32\\drivers"));
    fs::copy_file(testing::ToolPath("service_probe"), prefix_.Host(kImage));
    manager_ = ServiceManager::Open(kScManagerAllAccess);
    ASSERT_NE(manager_, nullptr);
  }
  // Runs after each test, once its services have been used.
  void TearDown() override { StopAllServices(); }

  // Creates a service named name whose program is the probe image; returns nullptr on failure,
  // with GetLastError giving the reason.
  std::unique_ptr<Service> CreateProbe(const std::string& name = "probe") {
    ServiceConfig config;
    config.name = name;
    config.display_name = name;
    config.binary_path = kImage;
    return manager_->CreateService(config, kServiceAllAccess);
  }

  TempPrefix prefix_;
  std::unique_ptr<ServiceManager> manager_;
};

// Service names match regardless of case: "PROBE" is a duplicate of "probe" and "Probe" opens it.
TEST_F(ServicesTest, LifecycleGivesTheErrorsCallersTestFor) {
  ASSERT_NE(CreateProbe(), nullptr);
  EXPECT_EQ(CreateProbe("PROBE"), nullptr);
  EXPECT_EQ(GetLastError(), kErrorServiceExists);

  auto service = manager_->OpenService("Probe", kServiceAllAccess);
  ASSERT_NE(service, nullptr);
  ServiceStatus status;
  EXPECT_FALSE(service->Control(kServiceControlStop, &status));
  EXPECT_EQ(GetLastError(), kErrorServiceNotActive);

  ASSERT_TRUE(service->Start()) << GetLastError();
  EXPECT_FALSE(service->Start());
  EXPECT_EQ(GetLastError(), kErrorServiceAlreadyRunning);
  ASSERT_TRUE(service->QueryStatus(&status));
  EXPECT_EQ(status.current_state, kServiceRunning);
  EXPECT_GT(status.pid, 0u);
  const uint32_t pid = status.pid;

  ASSERT_TRUE(service->Control(kServiceControlStop, &status));
  EXPECT_EQ(status.current_state, kServiceStopped);
  // Stop reports the service stopped only once its process has gone.
  EXPECT_FALSE(Lives(pid)) << "the service's process still runs";
  EXPECT_FALSE(service->Control(kServiceControlStop, nullptr));
  EXPECT_EQ(GetLastError(), kErrorServiceNotActive);

  ASSERT_TRUE(service->Delete());
  // After Delete of a stopped service its record is gone at once, so opening it fails.
  EXPECT_EQ(manager_->OpenService("probe", kServiceAllAccess), nullptr);
  EXPECT_EQ(GetLastError(), kErrorServiceDoesNotExist);
}

TEST_F(ServicesTest, RecordIsKeptWhereTheRegistryHoldsServices) {
  ASSERT_NE(CreateProbe(), nullptr);
  RegKey key;
  ASSERT_EQ(RegOpenKey(RootKey(RegRoot::kLocalMachine),
                       "SYSTEM\\CurrentControlSet\\Services\\probe", kKeyRead, &key),
            0u);
  RegValue image;
  ASSERT_EQ(RegQueryValue(key, "ImagePath", &image), 0u);
  auto entries = manager_->List();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].config.binary_path, kImage);
  EXPECT_EQ(entries[0].config.type, kServiceKernelDriver);
  EXPECT_EQ(entries[0].config.start_type, kServiceDemandStart);
}

// Deleting a running service succeeds but only marks it: a second Delete and a new Open both give
// kErrorServiceMarkedForDelete until the stop removes the record and List comes back empty.
TEST_F(ServicesTest, DeletingARunningServiceMarksItUntilItStops) {
  auto service = CreateProbe();
  ASSERT_NE(service, nullptr);
  ASSERT_TRUE(service->Start());
  ASSERT_TRUE(service->Delete());
  EXPECT_FALSE(service->Delete());
  EXPECT_EQ(GetLastError(), kErrorServiceMarkedForDelete);
  EXPECT_EQ(manager_->OpenService("probe", kServiceAllAccess), nullptr);
  EXPECT_EQ(GetLastError(), kErrorServiceMarkedForDelete);
  ASSERT_TRUE(service->Control(kServiceControlStop, nullptr));
  EXPECT_TRUE(manager_->List().empty());
}

// A program that is not there gives kErrorFileNotFound, and a probe that exits before reporting
// ready gives kErrorGenFailure; either way the service stays stopped.
TEST_F(ServicesTest, StartFailures) {
  struct Case {
    const char* what;
    const char* image;
    const char* mode;
    uint32_t error;
  };
  const Case cases[] = {
      {"missing program", "C:\\Windows\\system32\\drivers\\none.sys", nullptr, kErrorFileNotFound},
      {"ends before it serves", kImage, "die", kErrorGenFailure},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceConfig config;
    config.name = "case" + std::to_string(n++);
    config.binary_path = c.image;
    auto service = manager_->CreateService(config, kServiceAllAccess);
    ASSERT_NE(service, nullptr);
    // Set before Start so the started probe sees SERVICE_PROBE=die, and cleared right after so
    // later cases do not.
    if (c.mode) setenv("SERVICE_PROBE", c.mode, 1);
    EXPECT_FALSE(service->Start());
    EXPECT_EQ(GetLastError(), c.error);
    unsetenv("SERVICE_PROBE");
    ServiceStatus status;
    ASSERT_TRUE(service->QueryStatus(&status));
    EXPECT_EQ(status.current_state, kServiceStopped);
  }
}

// In a prefix without administrator rights, full manager access is refused with
// kErrorAccessDenied, while a connect-only open still works.
TEST_F(ServicesTest, ChangingServicesNeedsTheAdministrator) {
  platform::CreateMachineOptions options;
  options.admin = false;
  TempPrefix user_prefix(options);
  EXPECT_EQ(ServiceManager::Open(kScManagerAllAccess), nullptr);
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_NE(ServiceManager::Open(kScManagerConnect), nullptr);
}

TEST_F(ServicesTest, AServiceWhoseProcessDiedReadsAsStopped) {
  auto service = CreateProbe();
  ASSERT_TRUE(service && service->Start());
  ServiceStatus status;
  ASSERT_TRUE(service->QueryStatus(&status));
  ASSERT_EQ(kill(static_cast<pid_t>(status.pid), SIGKILL), 0);
  // Polls up to 500 times, 10 ms apart (about 5 s), until the status no longer reads running after
  // the process was killed outside the manager.
  for (int i = 0; i < 500 && status.current_state == kServiceRunning; ++i) {
    usleep(10'000);
    service->QueryStatus(&status);
  }
  EXPECT_EQ(status.current_state, kServiceStopped);
  // A service whose process died can be started again.
  EXPECT_TRUE(service->Start()) << GetLastError();
}

TEST_F(ServicesTest, MachineInfoListsServicesAndState) {
  auto service = CreateProbe();
  ASSERT_TRUE(service && service->Start());
  testing::ToolResult out =
      testing::RunTool({testing::ToolPath("kst-machine"), "info"}, prefix_.dir());
  ASSERT_EQ(out.exit_code, 0) << out.output;
  EXPECT_NE(out.output.find("probe"), std::string::npos) << out.output;
  EXPECT_NE(out.output.find("running"), std::string::npos) << out.output;
}

// --- Devices -------------------------------------------------------------------------

TEST_F(ServicesTest, DeviceOfAStartedServiceAnswersControlCodes) {
  // The device does not exist until its service runs, and the device name matches regardless of
  // case.
  EXPECT_EQ(OpenDevice("\\\\.\\KstProbe"), nullptr);
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  auto service = CreateProbe();
  ASSERT_TRUE(service && service->Start());

  auto device = OpenDevice("\\\\.\\kstprobe");
  ASSERT_NE(device, nullptr);
  char out[16] = {};
  uint32_t got = 0;
  ASSERT_TRUE(device->IoControl(1, "abc", 3, out, sizeof out, &got));
  EXPECT_EQ(std::string(out, got), "abc");
  // "hello" does not fit a 3-byte buffer: the call fails with kErrorMoreData but still fills the
  // buffer, so got is 3 and the text is "hel".
  EXPECT_FALSE(device->IoControl(2, nullptr, 0, out, 3, &got));
  EXPECT_EQ(GetLastError(), kErrorMoreData);
  EXPECT_EQ(std::string(out, got), "hel");
  // The probe answers 1 for an unknown code, which the caller sees as kErrorInvalidFunction.
  EXPECT_FALSE(device->IoControl(9, nullptr, 0, out, sizeof out, &got));
  EXPECT_EQ(GetLastError(), kErrorInvalidFunction);

  ASSERT_TRUE(service->Control(kServiceControlStop, nullptr));
  // A handle opened while the service ran gets kErrorDeviceNotConnected after the stop, and a new
  // open fails.
  EXPECT_FALSE(device->IoControl(1, "abc", 3, out, sizeof out, &got));
  EXPECT_EQ(GetLastError(), kErrorDeviceNotConnected);
  EXPECT_EQ(OpenDevice("\\\\.\\KstProbe"), nullptr);
}

TEST_F(ServicesTest, DevicePathsOfOtherFormsAreRefused) {
  for (const char* path : {"KstProbe", "\\\\.\\", "\\\\.\\a\\b", "C:\\KstProbe"}) {
    EXPECT_EQ(OpenDevice(path), nullptr) << path;
    EXPECT_EQ(GetLastError(), kErrorInvalidName) << path;
  }
}

TEST(DosDevicesTest, DrivesHaveNativeDeviceNames) {
  TempPrefix prefix;
  char16_t buffer[128];
  // The count includes the two closing zeros of the list: "\Device\HarddiskVolume1" is 23
  // characters plus 2 zeros, 25 in all.
  uint32_t n = QueryDosDevice(u"c:", buffer, 128);
  ASSERT_GT(n, 2u);
  EXPECT_EQ(std::u16string(buffer), u"\\Device\\HarddiskVolume1");
  EXPECT_EQ(buffer[n - 1], 0);
  EXPECT_EQ(buffer[n - 2], 0);
  // A 10-character buffer cannot hold those 25, so the call returns 0 with
  // kErrorInsufficientBuffer.
  EXPECT_EQ(QueryDosDevice(u"c:", buffer, 10), 0u);
  EXPECT_EQ(GetLastError(), kErrorInsufficientBuffer);
  // A drive letter with no mapping gives 0 and kErrorFileNotFound.
  EXPECT_EQ(QueryDosDevice(u"Q:", buffer, 128), 0u);
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  // The whole-host drive is a network drive, never a hard-disk volume.
  ASSERT_GT(QueryDosDevice(u"Z:", buffer, 128), 0u);
  EXPECT_TRUE(std::u16string(buffer).starts_with(u"\\Device\\LanmanRedirector\\"));
}

}  // namespace
}  // namespace kst::platform
