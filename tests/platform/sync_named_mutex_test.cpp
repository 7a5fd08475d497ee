/*
 * Tests a mutex that processes share by name inside a temporary prefix. Create returns a handle
 * that owns the mutex when it made the name first, and otherwise reports that the name already
 * exists. Acquire with a timeout takes ownership, and Release or destroying the handle gives it
 * back. The tests follow ownership between handles in one process, then between forked children
 * that release, exit or are killed. Last, four children count in a shared file, one at a time.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "platform/sync.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

// The prefix also holds the mutexes' named objects, whose paths must start with its run folder, as
// a test below checks.
class NamedMutexTest : public ::testing::Test {
 protected:
  kst::testing::TempPrefix prefix_;
};

TEST_F(NamedMutexTest, FirstCreatorOwnsAndLaterCreatorsWait) {
  auto first = NamedMutex::Create("KstApp");
  EXPECT_TRUE(first->owned());
  EXPECT_FALSE(first->already_exists());

  auto second = NamedMutex::Create("KstApp");
  // A second Create on a held name sets kErrorAlreadyExists and returns a handle that does not own
  // the mutex. So Acquire fails with timeouts of 0 and 1 while the first handle holds it.
  EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
  EXPECT_TRUE(second->already_exists());
  EXPECT_FALSE(second->owned());
  EXPECT_FALSE(second->Acquire(0));
  EXPECT_FALSE(second->Acquire(1));

  first->Release();
  EXPECT_FALSE(first->owned());
  EXPECT_TRUE(second->Acquire(0));
  EXPECT_TRUE(second->owned());
  // Ownership belongs to a handle, not to the process. The first handle now fails, and the owning
  // handle's repeated Acquire succeeds at once.
  EXPECT_FALSE(first->Acquire(0));
  EXPECT_TRUE(second->Acquire(0)) << "the owner acquires again without waiting";

  second.reset();  // destruction releases
  EXPECT_TRUE(first->Acquire(0));
}

// A name lives as long as any handle to it is open, even one that has released. Only after both
// handles are reset does Create make the name anew and own it.
TEST_F(NamedMutexTest, ExistsWhileAnyHandleIsOpen) {
  auto holder = NamedMutex::Create("Kst");
  holder->Release();
  // Released but still open: the name exists, and a new creator is not the owner.
  auto later = NamedMutex::Create("Kst");
  EXPECT_TRUE(later->already_exists());
  EXPECT_FALSE(later->owned());

  holder.reset();
  later.reset();
  auto fresh = NamedMutex::Create("Kst");
  EXPECT_FALSE(fresh->already_exists());
  EXPECT_TRUE(fresh->owned());
}

// Names differing only in case, with a "Global\" head, path characters, "..", or an embedded nul
// all map to separate objects, so every Create is first and owns. Each mapped path stays under the
// prefix's run folder. Its last part is at most 255 bytes even for the 1000-byte names, which
// differ only at their ends.
TEST_F(NamedMutexTest, NamesAreExactAndMayHoldAnyCharacter) {
  const std::string long_a(1000, 'a');
  const std::string long_b = long_a.substr(1) + "b";  // same head, different end
  const std::string names[] = {"Kst",
                               "kst",
                               "KST",
                               "Global\\Kst",
                               "a/b:*?\"<>|",
                               "../../up",
                               long_a,
                               long_b,
                               std::string("nul\0x", 5),
                               std::string("nul\0y", 5)};
  std::vector<std::unique_ptr<NamedMutex>> handles;
  for (const std::string& name : names) {
    handles.push_back(NamedMutex::Create(name));
    EXPECT_TRUE(handles.back()->owned()) << name;
    EXPECT_FALSE(handles.back()->already_exists()) << name;
    const std::string path = NamedObjectPath(name);
    EXPECT_EQ(path.rfind(prefix_.dir() + "/run/", 0), 0u) << path;
    EXPECT_LE(path.size() - path.rfind('/') - 1, 255u) << path;
  }
}

// An empty name makes a private mutex, so both creates own it and neither sees the other.
TEST_F(NamedMutexTest, UnnamedMutexesAreNeverShared) {
  auto a = NamedMutex::Create("");
  auto b = NamedMutex::Create("");
  EXPECT_TRUE(a->owned());
  EXPECT_TRUE(b->owned());
  EXPECT_FALSE(b->already_exists());
}

// A child process that creates the mutex and then, on its parent's word,
// ends the way the case says.
enum class ChildEnd { kRelease, kExit, kCrash };

class NamedMutexProcessTest : public NamedMutexTest,
                              public ::testing::WithParamInterface<ChildEnd> {};

// Two pipes order the steps. The child reports on ready whether it owns the mutex, then waits on
// go before ending. Meanwhile the parent checks that it cannot take the mutex, and that a name
// differing in case is a separate object. After go, Acquire must succeed in every case, so an
// owner that exits or is killed gives up ownership too.
TEST_P(NamedMutexProcessTest, OwnershipPassesWhenTheOwnerLetsGo) {
  int ready[2];
  int go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    close(go[1]);
    auto mutex = NamedMutex::Create("Local\\KstGuard");
    char c = mutex->owned() ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(go[0], &c, 1);
    switch (GetParam()) {
      case ChildEnd::kRelease:
        mutex->Release();
        (void)!read(go[0], &c, 1);  // keep the handle open until the parent is done
        _exit(0);
      case ChildEnd::kExit:
        _exit(0);
      case ChildEnd::kCrash:
        raise(SIGKILL);
    }
    // Reached only if the parameter matches no case.
    _exit(1);
  }
  close(ready[1]);
  close(go[0]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y') << "the child did not own the mutex";

  auto mine = NamedMutex::Create("Local\\KstGuard");
  EXPECT_TRUE(mine->already_exists());
  EXPECT_FALSE(mine->owned());
  EXPECT_FALSE(mine->Acquire(0));
  EXPECT_FALSE(NamedMutex::Create("local\\kstguard")->already_exists());

  ASSERT_EQ(write(go[1], "g", 1), 1);
  // The wait ends when the child lets go; the timeout only bounds a failure.
  EXPECT_TRUE(mine->Acquire(10000));
  if (GetParam() == ChildEnd::kRelease) {
    EXPECT_TRUE(NamedMutex::Create("Local\\KstGuard")->already_exists());
  }
  // Closing go's write end ends the released child's second read, so waitpid can return.
  close(go[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(ready[0]);
  // Only the killed child may end by a signal; the other two exit normally.
  EXPECT_EQ(GetParam() == ChildEnd::kCrash, WIFSIGNALED(status));
}

// The name generator gives each instance a readable suffix instead of an index.
INSTANTIATE_TEST_SUITE_P(Ends, NamedMutexProcessTest,
                         ::testing::Values(ChildEnd::kRelease, ChildEnd::kExit, ChildEnd::kCrash),
                         [](const ::testing::TestParamInfo<ChildEnd>& info) {
                           switch (info.param) {
                             case ChildEnd::kRelease:
                               return "Release";
                             case ChildEnd::kExit:
                               return "Exit";
                             case ChildEnd::kCrash:
                               return "Crash";
                           }
                           return "Unknown";
                         });

// Each child creates its own handle after fork. The final count must equal 4 × 50 = 200, so a lost
// update shows as a smaller number.
TEST_F(NamedMutexTest, ProcessesTakeTurns) {
  // Each child owns the mutex in turn and appends to a shared counter file
  // without losing an update, which only holds if ownership excludes.
  const std::string counter = prefix_.dir() + "/counter";
  prefix_.WriteHostFile(counter, "0");
  constexpr int kChildren = 4;
  constexpr int kRounds = 50;
  pid_t pids[kChildren];
  for (pid_t& pid : pids) {
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      auto mutex = NamedMutex::Create("Counter");
      for (int i = 0; i < kRounds; ++i) {
        // A child that cannot take the mutex in time exits with 1, which the parent's status check
        // reports.
        if (!mutex->Acquire(30000)) _exit(1);
        int value = std::atoi(kst::testing::ReadHostFile(counter).c_str());
        prefix_.WriteHostFile(counter, std::to_string(value + 1));
        mutex->Release();
      }
      _exit(0);
    }
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(kst::testing::ReadHostFile(counter), std::to_string(kChildren * kRounds));
}

}  // namespace
}  // namespace kst::platform
