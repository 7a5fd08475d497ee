// Operations left for the next restart: the NT registry list and the 9x
// WININIT.INI section, queued and then carried out.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

// Opened under the local-machine root by PendingBytes; its PendingFileRenameOperations value holds
// the NT restart queue.
constexpr char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// os is the version string the tests choose ("xp", "2000", "98"), and admin says whether the
// caller counts as an administrator.
CreateMachineOptions Os(const char* os, bool admin = true) {
  CreateMachineOptions options;
  options.os = os;
  options.admin = admin;
  return options;
}

// Returns the raw value bytes so tests can compare the exact multi-string layout, or a marker
// telling a missing key from a missing value.
std::string PendingBytes() {
  RegKey key;
  if (RegOpenKey(RootKey(RegRoot::kLocalMachine), kSessionManager, kKeyRead, &key) != 0)
    return "<no key>";
  RegValue value;
  if (RegQueryValue(key, "PendingFileRenameOperations", &value) != 0) return "<no value>";
  // EXPECT, not ASSERT, because gtest's ASSERT macros can only be used in functions that return
  // void.
  EXPECT_EQ(value.type, kRegMultiSz);
  return std::string(value.data.begin(), value.data.end());
}

TEST(FilesPending, NtQueuesInTheRegistryAndRunsInOrder) {
  testing::TempPrefix prefix(Os("xp"));
  std::string c = prefix.dir() + "/drive_c";
  prefix.WriteHostFile(c + "/dir/old.tmp", "old");
  prefix.WriteHostFile(c + "/dir/new.dll", "new");
  prefix.WriteHostFile(c + "/dir/live.dll", "live");
  prefix.WriteHostFile(c + "/dir/a.txt", "a");

  // An empty target queues a delete.
  ASSERT_TRUE(MoveFileEx("c:/dir/old.tmp", "", kMoveDelayUntilReboot));
  ASSERT_TRUE(MoveFileEx("C:\\dir\\new.dll", "C:\\dir\\live.dll",
                         kMoveDelayUntilReboot | kMoveReplaceExisting));
  ASSERT_TRUE(MoveFileEx("C:\\dir\\a.txt", "C:\\dir\\b.txt", kMoveDelayUntilReboot));
  using namespace std::string_literals;
  EXPECT_EQ(PendingBytes(),
            "\\??\\C:\\dir\\old.tmp\0\0"
            "\\??\\C:\\dir\\new.dll\0!\\??\\C:\\dir\\live.dll\0"
            "\\??\\C:\\dir\\a.txt\0\\??\\C:\\dir\\b.txt\0\0"s);
  // Nothing happens before the restart.
  EXPECT_TRUE(std::filesystem::exists(c + "/dir/old.tmp"));

  // The count is of operations carried out. The value is then removed, so a second run finds
  // nothing to do.
  EXPECT_EQ(RunPendingFileOperations(), 3);
  EXPECT_FALSE(std::filesystem::exists(c + "/dir/old.tmp"));
  EXPECT_FALSE(std::filesystem::exists(c + "/dir/new.dll"));
  EXPECT_EQ(testing::ReadHostFile(c + "/dir/live.dll"), "new");
  EXPECT_EQ(testing::ReadHostFile(c + "/dir/b.txt"), "a");
  EXPECT_EQ(PendingBytes(), "<no value>");
  EXPECT_EQ(RunPendingFileOperations(), 0);
}

TEST(FilesPending, FailedOperationsAreSkippedNotRepeated) {
  testing::TempPrefix prefix(Os("2000"));
  std::string c = prefix.dir() + "/drive_c";
  prefix.WriteHostFile(c + "/x.txt", "x");
  prefix.WriteHostFile(c + "/y.txt", "y");
  prefix.WriteHostFile(c + "/gone.txt", "g");
  // Without the replace mark an existing target stays; a missing source is skipped.
  ASSERT_TRUE(MoveFileEx("C:\\x.txt", "C:\\y.txt", kMoveDelayUntilReboot));
  ASSERT_TRUE(MoveFileEx("C:\\gone.txt", "", kMoveDelayUntilReboot));
  // The delete is queued first and the file removed now, so its source is missing when the queue
  // runs.
  ASSERT_TRUE(DeleteFile("C:\\gone.txt"));
  // Both entries fail, so none are counted, yet the value is still removed: failed entries are
  // dropped, not kept for the next restart.
  EXPECT_EQ(RunPendingFileOperations(), 0);
  EXPECT_EQ(testing::ReadHostFile(c + "/y.txt"), "y");
  EXPECT_EQ(PendingBytes(), "<no value>");
}

TEST(FilesPending, DelayedMovesNeedAdministratorAndNoCopy) {
  testing::TempPrefix prefix(Os("xp", false));
  prefix.WriteHostFile(prefix.dir() + "/drive_c/f.txt", "f");
  SetLastError(0);
  // The first call comes from a non-administrator yet gets invalid-parameter, so copy-allowed
  // together with delay-until-reboot is rejected before rights are checked.
  EXPECT_FALSE(MoveFileEx("C:\\f.txt", "", kMoveDelayUntilReboot | kMoveCopyAllowed));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  EXPECT_FALSE(MoveFileEx("C:\\f.txt", "", kMoveDelayUntilReboot));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  // Checking only "<no" accepts both "<no key>" and "<no value>": nothing may have been queued.
  EXPECT_EQ(PendingBytes().substr(0, 3), "<no");
}

TEST(FilesPending, Win9xHasNoMoveFileExButMoveFile) {
  testing::TempPrefix prefix(Os("98"));
  std::string c = prefix.dir() + "/drive_c";
  prefix.WriteHostFile(c + "/a.txt", "a");
  // On "98", MoveFileEx fails with call-not-implemented for every flag value tried, none included,
  // while MoveFile still moves.
  for (uint32_t flags : {0u, kMoveReplaceExisting, kMoveDelayUntilReboot}) {
    SetLastError(0);
    EXPECT_FALSE(MoveFileEx("C:\\a.txt", "C:\\b.txt", flags));
    EXPECT_EQ(GetLastError(), kErrorCallNotImplemented);
  }
  EXPECT_TRUE(MoveFile("C:\\a.txt", "C:\\b.txt"));
  EXPECT_EQ(testing::ReadHostFile(c + "/b.txt"), "a");
}

TEST(FilesPending, Win9xRunsTheWininitRenameSection) {
  testing::TempPrefix prefix(Os("98"));
  std::string c = prefix.dir() + "/drive_c";
  prefix.WriteHostFile(c + "/Program Files/Kestrel/Old Library.dll", "old");
  prefix.WriteHostFile(c + "/Program Files/Kestrel/update.dll", "update");
  prefix.WriteHostFile(c + "/Program Files/Kestrel/KstApp.exe", "app");
  // WindowsFolder gives a Windows path, and translating it finds the host folder where WININIT.INI
  // must lie.
  std::string windows = *ToHostPath(WindowsFolder());
  // Only [Rename] is carried out. Each line is "target=source", a NUL target in either case means
  // delete, and the names are 8.3 aliases that must resolve to the long files. The last line names
  // a missing file.
  prefix.WriteHostFile(windows + "/WININIT.INI",
                       "[Other]\r\nkeep=1\r\n"
                       "[Rename]\r\n"
                       "NUL=C:\\PROGRA~1\\KESTREL\\OLDLIB~1.DLL\r\n"
                       "C:\\PROGRA~1\\KESTREL\\KSTAPP.EXE=C:\\PROGRA~1\\KESTREL\\UPDATE.DLL\r\n"
                       "nul=C:\\missing.txt\r\n");
  // Two operations are counted: the delete of Old Library.dll and the move of update.dll over
  // KstApp.exe. The delete of the missing file is not counted.
  EXPECT_EQ(RunPendingFileOperations(), 2);
  std::string k = c + "/Program Files/Kestrel";
  EXPECT_FALSE(std::filesystem::exists(k + "/Old Library.dll"));
  EXPECT_FALSE(std::filesystem::exists(k + "/update.dll"));
  EXPECT_EQ(testing::ReadHostFile(k + "/KstApp.exe"), "update");
  // WININIT.INI is gone after the run and its whole text, other sections included, survives as
  // WININIT.BAK, so the second run below finds no work.
  EXPECT_FALSE(std::filesystem::exists(windows + "/WININIT.INI"));
  EXPECT_NE(testing::ReadHostFile(windows + "/WININIT.BAK").find("[Other]"), std::string::npos);
  EXPECT_EQ(RunPendingFileOperations(), 0);
}

}  // namespace
}  // namespace kst::platform
