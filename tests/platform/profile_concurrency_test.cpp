/*
 * Stress-tests WriteProfileString against concurrent use of one shared .ini file: forked processes
 * and threads writing at once, a reader racing a writer, and a writer killed part-way through.
 * Each writer puts even-numbered keys in its own section and odd-numbered keys in a shared Common
 * section. A lost update in either kind of section then shows up in ExpectAllKeys. The folder is
 * seeded with readme.txt, so a count of two entries means that file plus the .ini, with no
 * temporary file left behind.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

constexpr char kIni[] = "C:\\Shared\\shared.ini";

// Gives each writer disjoint key names; for example KeyName(2, 7) is "w2k7".
std::string KeyName(int writer, int i) {
  return "w" + std::to_string(writer) + "k" + std::to_string(i);
}

std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

class ProfileConcurrencyTest : public ::testing::Test {
 protected:
  void SetUp() override { prefix_.WriteHostFile(Folder() + "/readme.txt", "x"); }
  std::string Folder() const { return prefix_.Host("C:\\Shared"); }

  // Every key of every writer, in the section each one used.
  void ExpectAllKeys(int writers, int keys) {
    for (int w = 0; w < writers; ++w) {
      for (int i = 0; i < keys; ++i) {
        // Must match the choice in WriteKeys: i = 3 goes to Common, and i = 4 goes to Writer<w>.
        const std::string section = (i % 2) ? "Common" : "Writer" + std::to_string(w);
        // The default "lost" can never equal a stored number, so any key that was overwritten or
        // dropped fails here with its section and name.
        ASSERT_EQ(GetProfileString(kIni, section, KeyName(w, i), "lost"), std::to_string(i))
            << section << "/" << KeyName(w, i);
      }
    }
  }

  // Static, so forked children and threads can call it without the fixture; it stops at the first
  // failed write and reports false.
  static bool WriteKeys(int writer, int keys) {
    for (int i = 0; i < keys; ++i) {
      const std::string section = (i % 2) ? "Common" : "Writer" + std::to_string(writer);
      if (!WriteProfileString(kIni, section, KeyName(writer, i), std::to_string(i))) return false;
    }
    return true;
  }

  kst::testing::TempPrefix prefix_;
};

TEST_F(ProfileConcurrencyTest, ProcessesWritingAtOnceLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kKeys = 40;
  // The pipe is a start gate: each child blocks in read until every write end is closed, then all
  // children start writing together.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child drops its inherited write end, otherwise its own copy would keep the pipe open
      // and read would never see EOF.
      close(gate[1]);
      char c;
      (void)!read(gate[0], &c, 1);  // start together: returns at EOF
      // _exit leaves the child without running destructors or exit handlers, so gtest state copied
      // from the parent does nothing in the child.
      _exit(WriteKeys(w, kKeys) ? 0 : 1);
    }
    children.push_back(pid);
  }
  // Closing the parent's last write end is what releases all waiting children at once.
  close(gate[0]);
  close(gate[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ExpectAllKeys(kWriters, kKeys);
  // Two entries are readme.txt and shared.ini; a third would be a temporary file some writer left
  // behind.
  EXPECT_EQ(FolderEntries(Folder()).size(), 2u) << "a temporary file was left behind";
}

TEST_F(ProfileConcurrencyTest, ThreadsWritingAtOnceLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kKeys = 25;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([w, &failures] {
      if (!WriteKeys(w, kKeys)) ++failures;
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  ExpectAllKeys(kWriters, kKeys);
}

// The two values differ in both letter and length, so a reader that caught a partly replaced file
// would get something that is neither a nor b.
TEST_F(ProfileConcurrencyTest, ReadersNeverSeeAHalfWrittenFile) {
  const std::string a(200000, 'a');
  const std::string b(100000, 'b');
  ASSERT_TRUE(WriteProfileString(kIni, "big", "value", a));
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      std::string got = GetProfileString(kIni, "big", "value", "missing");
      if (got != a && got != b) ++torn;
    }
  });
  for (int i = 0; i < 60; ++i) {
    // Odd passes write a and even passes write b, so the first write switches the value to b and
    // every later write flips it.
    ASSERT_TRUE(WriteProfileString(kIni, "big", "value", (i % 2) ? a : b));
  }
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

TEST_F(ProfileConcurrencyTest, AKilledWriterLeavesAWholeFile) {
  const std::string a(300000, 'a');
  const std::string b(150000, 'b');
  ASSERT_TRUE(WriteProfileString(kIni, "big", "value", a));
  // The child writes one byte after each finished write. Waiting for five bytes makes sure the
  // child is inside its loop before it is killed.
  int progress[2];
  ASSERT_EQ(pipe(progress), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(progress[0]);
    for (int i = 0;; ++i) {
      // The loop never ends; the child only stops when it receives SIGKILL, with no chance to
      // clean up.
      WriteProfileString(kIni, "big", "value", (i % 2) ? a : b);
      (void)!write(progress[1], "x", 1);
    }
  }
  close(progress[1]);
  char c;
  for (int i = 0; i < 5; ++i) ASSERT_EQ(read(progress[0], &c, 1), 1);
  kill(pid, SIGKILL);  // most likely in the middle of a write
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(progress[0]);

  std::string got = GetProfileString(kIni, "big", "value", "missing");
  // Whichever write was interrupted, the file must hold one whole value, either the 300000-byte a
  // or the 150000-byte b.
  EXPECT_TRUE(got == a || got == b) << "value of " << got.size() << " bytes";
  // The next writer is not blocked by the dead one and cleans up after it.
  ASSERT_TRUE(WriteProfileString(kIni, "big", "after", "1"));
  EXPECT_EQ(GetProfileString(kIni, "big", "after", ""), "1");
  // Still two entries after the next write: any temporary file left by the killed child has been
  // removed.
  EXPECT_EQ(FolderEntries(Folder()).size(), 2u);
}

}  // namespace
}  // namespace kst::platform
