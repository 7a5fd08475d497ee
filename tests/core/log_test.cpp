/*
 * Tests LogLine against a fake clock fixed at a known local time and reads back the file at
 * LogFilePath inside the prefix. SetUp installs the clock after the base fixture is ready.
 * TearDown removes it before the base teardown, so no later test keeps the fake time. The tests
 * cover the stamp format, deletion past the size limit, message truncation, and a log folder that
 * is missing or blocked.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/win_error.h"
#include "tests/core/installed_app_fixture.h"

namespace kst::core {
namespace {

// 21 bytes go before every message: "\n", the stamp and two spaces.
constexpr size_t kStampBytes = 21;

class LogTest : public testing::InstalledAppTest {
 protected:
  void SetUp() override {
    InstalledAppTest::SetUp();
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 2;  // March
    when.tm_mday = 4;
    when.tm_hour = 5;
    when.tm_min = 6;
    when.tm_sec = 7;
    when.tm_isdst = -1;
    // The fake clock counts milliseconds, so the seconds from MakeLocalTime are multiplied by
    // 1000.
    clock_ = std::make_unique<platform::FakeClock>(platform::MakeLocalTime(when) * 1000);
    platform::SetClock(clock_.get());
    log_host_ = prefix_->Host(LogFilePath());
  }
  void TearDown() override {
    platform::SetClock(nullptr);
    InstalledAppTest::TearDown();
  }
  std::string Log() const { return testing::ReadHostFile(log_host_); }

  std::unique_ptr<platform::FakeClock> clock_;
  std::string log_host_;
};

TEST_F(LogTest, LinesHaveTheStampAndGoIntoKstLogInTheTempFolder) {
  EXPECT_EQ(LogFilePath(), platform::GetTempPath() + "kst_log\\kstapp.log");
  // The stamp is month/day/two-digit year, two dashes and then the time. The printf-style
  // arguments are formatted into the message.
  LogLine("Can't delete file[%s] .\n error code=%d", "C:\\x.txt", 5);
  // One hour plus 61 seconds moves 05:06:07 to 06:07:08, so every field of the time changes.
  clock_->AdvanceMs(3'600'000 + 61'000);
  LogLine("Register KgBho.dll Failed!");
  EXPECT_EQ(Log(),
            "\n03/04/26--05:06:07  Can't delete file[C:\\x.txt] .\n error code=5"
            "\n03/04/26--06:07:08  Register KgBho.dll Failed!");
}

TEST_F(LogTest, LogIsDeletedAfterTheWriteThatTakesItPastTheLimit) {
  const std::string message = "0123456789";
  // The 21 stamp bytes are the newline, the 18-character stamp and two spaces, so a ten-character
  // message makes a 31-byte line.
  const size_t line = kStampBytes + message.size();
  // One line short of exactly the limit: reaching it is allowed.
  prefix_->WriteHostFile(log_host_, std::string(kLogSizeLimit - line, 'x'));
  LogLine("%s", message.c_str());
  EXPECT_EQ(Log().size(), kLogSizeLimit);
  // This write takes the file past the limit, and the whole file is then deleted rather than
  // trimmed.
  LogLine("%s", message.c_str());
  EXPECT_EQ(platform::GetFileAttributes(LogFilePath()), platform::kInvalidFileAttributes);
  LogLine("%s", message.c_str());
  // The next line starts a fresh file that holds only itself.
  EXPECT_EQ(Log().size(), line);
}

TEST_F(LogTest, LongMessagesAreCutAndLoggingNeverFails) {
  LogLine("%s", std::string(10'000, 'm').c_str());
  // The 10,000-character message is cut to kLogMessageLimit - 1 characters before the stamp is
  // added.
  EXPECT_EQ(Log().size(), kStampBytes + kLogMessageLimit - 1);

  // The log folder's name taken by a file: the line is lost, nothing else.
  const std::string folder_host = prefix_->Host(platform::GetTempPath() + "kst_log");
  std::filesystem::remove_all(folder_host);
  prefix_->WriteHostFile(folder_host, "in the way");
  // LogLine must leave the last-error value it found, even when its own write fails.
  platform::SetLastError(1234);
  LogLine("lost");
  EXPECT_EQ(platform::GetLastError(), 1234u);  // the caller's error survives
}

TEST_F(LogTest, MissingLogFolderIsCreated) {
  std::filesystem::remove_all(prefix_->Host(platform::GetTempPath() + "kst_log"));
  LogLine("Can't add icon on shell");
  EXPECT_EQ(Log(), "\n03/04/26--05:06:07  Can't add icon on shell");
}

}  // namespace
}  // namespace kst::core
