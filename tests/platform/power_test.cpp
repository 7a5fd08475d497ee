/*
 * Checks that power requests are only recorded, never carried out. On an NT machine a restart
 * needs the shutdown privilege, while a 98 machine needs none. A newer request replaces an older
 * one, and the record is a text file in the prefix's run folder. The kst-machine reboot tool
 * consumes that record, and text that is not a known request reads as none.
 */
#include "platform/power.h"

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

using testing::ReadHostFile;
using testing::TempPrefix;

// Runs first in the process: the privilege, once enabled, stays enabled.
TEST(PowerTest, NtRestartNeedsTheShutdownPrivilegeAndIsOnlyRecorded) {
  TempPrefix prefix;
  // Without the privilege the call fails, sets kErrorPrivilegeNotHeld and records nothing, so the
  // pending request stays kNone.
  EXPECT_FALSE(RequestRestart());
  EXPECT_EQ(GetLastError(), kErrorPrivilegeNotHeld);
  EXPECT_EQ(PendingPowerRequest(), PowerRequest::kNone);
  ASSERT_TRUE(EnableShutdownPrivilege());
  ASSERT_TRUE(RequestRestart());
  EXPECT_EQ(PendingPowerRequest(), PowerRequest::kRestart);
  EXPECT_EQ(ReadHostFile(prefix.dir() + "/run/power-request"), "restart\n");
  ASSERT_TRUE(RequestLogoff());  // the newer request replaces the older
  EXPECT_EQ(PendingPowerRequest(), PowerRequest::kLogoff);
  ClearPowerRequest();
  EXPECT_EQ(PendingPowerRequest(), PowerRequest::kNone);
}

TEST(PowerTest, Windows9xRestartsWithoutPrivileges) {
  CreateMachineOptions options;
  options.os = "98";
  TempPrefix prefix(options);
  ASSERT_TRUE(RequestRestart());
  EXPECT_EQ(PendingPowerRequest(), PowerRequest::kRestart);
}

TEST(PowerTest, MachineRebootCarriesOutAndClearsTheRequest) {
  TempPrefix prefix;
  ASSERT_TRUE(RequestLogoff());
  // The tool runs as a separate process in the same prefix, so the cleared state here proves it
  // read and removed the file-based record.
  const auto reboot = testing::RunTool({testing::ToolPath("kst-machine"), "reboot"}, prefix.dir());
  ASSERT_EQ(reboot.exit_code, 0) << reboot.output;
  EXPECT_EQ(PendingPowerRequest(), PowerRequest::kNone);
}

TEST(PowerTest, UnreadableRecordMeansNoRequest) {
  TempPrefix prefix;
  // The text is not a known request word, so it must read as kNone rather than be taken as a
  // shutdown.
  prefix.WriteHostFile(prefix.dir() + "/run/power-request", "shutdown now\n");
  EXPECT_EQ(PendingPowerRequest(), PowerRequest::kNone);
}

}  // namespace
}  // namespace kst::platform
