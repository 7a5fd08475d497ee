// Module paths and the process snapshot, against processes this test starts.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine.h"
#include "platform/processes.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {
namespace fs = std::filesystem;

// True when text ends with tail. The size check comes first so that text.size() - tail.size()
// cannot wrap when tail is longer than text; such a tail simply gives false. An empty tail always
// matches.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The probe running until killed. Constructed once it has started: it
// reports on stdout after exec, so /proc already shows the new program.
class Child {
 public:
  // `uid`: the host user the child runs as (-1: ours); `prefix`: the machine
  // prefix it is started for (null: the one it inherits).
  explicit Child(const std::string& exe, int uid = -1, const char* prefix = nullptr) {
    // The pipe only signals that the probe has started. The parent blocks on the read end until
    // the probe prints its first line, which can happen only after exec succeeded. If pipe fails,
    // the constructor returns with pid_ at -1 and started_ false, and the destructor then does
    // nothing.
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    // In the child, stdout becomes the pipe's write end and both original descriptors are closed.
    // If the child dies before printing, no writer is left and the parent's read sees end of file.
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      // setuid runs before setenv and exec, so the probe starts as that user. A failed setuid ends
      // the child with 126 and a failed exec with 127. _exit keeps the forked copy from running
      // the test program's exit handlers.
      if (uid >= 0 && setuid(static_cast<uid_t>(uid)) != 0) _exit(126);
      if (prefix) setenv("KESTREL_PREFIX", prefix, 1);
      // The "wait" argument makes the probe pause forever after printing, so it stays listed until
      // the destructor or a test kills it.
      execl(exe.c_str(), exe.c_str(), "wait", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The parent must close its own copy of the write end. Otherwise read would block forever when
    // the child dies without printing. If fork failed, this close also leaves no writer, so read
    // returns 0 and started_ stays false.
    close(fds[1]);
    char first = 0;
    started_ = read(fds[0], &first, 1) == 1;
    close(fds[0]);
  }
  // Only a child not yet reaped is killed and waited for. After Wait the pid may already belong to
  // another process, so it must not be signalled. SIGKILL is used because the probe ignores
  // nothing and pauses forever.
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  pid_t pid() const { return pid_; }
  bool started() const { return started_; }
  // Blocks until the child ends and returns the raw waitpid status for WIFSIGNALED and WTERMSIG.
  // Setting reaped_ stops the destructor from killing and waiting a second time.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
  bool reaped_ = false;
};

// The program lies outside every mapped drive, so its path is shown under Z: with backslashes. For
// example, the host path /tmp/t (6 characters) becomes Z:\tmp\t (8 characters), which is why the
// length grows by exactly 2.
TEST(Processes, OwnModuleOutsideTheDrivesIsUnderZ) {
  testing::TempPrefix prefix;
  const std::string self = OwnModulePath();
  const std::string host = fs::read_symlink("/proc/self/exe").string();
  EXPECT_TRUE(self.starts_with("Z:\\")) << self;
  EXPECT_TRUE(EndsWith(self, "\\machine_processes_test")) << self;
  EXPECT_EQ(self.find('/'), std::string::npos) << self;
  EXPECT_EQ(self.size(), host.size() + 2) << self;  // "Z:" before the host path
}

TEST(Processes, ModulePathOfFindsTheModuleHoldingAnAddress) {
  testing::TempPrefix prefix;
  static const int kInThisProgram = 0;
  // The address of a static in this program must map to the same module as OwnModulePath.
  EXPECT_EQ(ModulePathOf(&kInThisProgram), OwnModulePath());
  // The port itself lives in a library of its own, not in the program.
  const std::string port = ModulePathOf(reinterpret_cast<const void*>(&OwnModulePath));
  EXPECT_TRUE(port.ends_with("\\kst_platform.dll")) << port;
  // Asked of libc itself: a global look-up may find a sanitizer's wrapper of
  // the same name in the program.
  void* libc_handle = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(libc_handle, nullptr);
  const std::string libc = ModulePathOf(dlsym(libc_handle, "fopen"));
  dlclose(libc_handle);
  EXPECT_TRUE(libc.starts_with("Z:\\")) << libc;
  EXPECT_NE(libc.find("libc"), std::string::npos) << libc;
  // A null address belongs to no module and gives an empty string.
  EXPECT_EQ(ModulePathOf(nullptr), "");
}

TEST(Processes, ModulePathOfALibraryInThePrefixIsItsWindowsPath) {
  testing::TempPrefix prefix;
  const std::string install = prefix.dir() + "/drive_c/Program Files/Kestrel";
  fs::create_directories(install);
  fs::copy_file(testing::ToolPath("libmachine_probe_module.so"), install + "/KstCtrl.dll");
  void* module = dlopen((install + "/KstCtrl.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  EXPECT_EQ(ModulePathOf(dlsym(module, "ProbeExport")), "C:\\Program Files\\Kestrel\\KstCtrl.dll");
  dlclose(module);
}

TEST(Processes, SnapshotListsOurselvesAndAChildWithItsWindowsPath) {
  testing::TempPrefix prefix;
  const std::string install = prefix.dir() + "/drive_c/Program Files/Kestrel";
  fs::create_directories(install);
  fs::copy_file(testing::ToolPath("machine_probe"), install + "/KstApp.exe");
  Child child(install + "/KstApp.exe");
  ASSERT_TRUE(child.started());

  bool saw_self = false;
  bool saw_child = false;
  // Each entry carries a pid, the bare file name as exe_name, and the Windows path as module_path.
  // The test process and the child are each checked only when their pid turns up.
  for (const ProcessEntry& p : ProcessSnapshot()) {
    if (p.pid == CurrentProcessId()) {
      saw_self = true;
      EXPECT_EQ(p.exe_name, "machine_processes_test");
      EXPECT_EQ(p.module_path, OwnModulePath());
    }
    if (p.pid == static_cast<uint32_t>(child.pid())) {
      saw_child = true;
      EXPECT_EQ(p.exe_name, "KstApp.exe");
      EXPECT_EQ(p.module_path, "C:\\Program Files\\Kestrel\\KstApp.exe");
    }
  }
  EXPECT_TRUE(saw_self);
  EXPECT_TRUE(saw_child);
}

// Each probe is started with KESTREL_PREFIX set to its case's directory. Only a child whose prefix
// names the same directory as ours is listed: ours + "/." resolves to it, while another prefix or
// a missing directory does not.
TEST(Processes, SnapshotLeavesOutProcessesOfAnotherMachinePrefix) {
  testing::TempPrefix other;
  testing::TempPrefix prefix;  // made last, so it is the one in force
  const std::string ours = prefix.dir();
  const std::string install = ours + "/drive_c/Program Files/Kestrel";
  fs::create_directories(install);
  fs::copy_file(testing::ToolPath("machine_probe"), install + "/KstApp.exe");
  struct Case {
    const char* what;
    std::string prefix;
    bool listed;
  };
  const Case cases[] = {
      {"another machine", other.dir(), false},
      {"this machine, spelled another way", ours + "/.", true},
      {"a prefix that does not exist", ours + "/gone", false},
  };
  for (const Case& c : cases) {
    // The Child is destroyed at the end of each pass, which kills and reaps it, so one case's
    // probe never shows up in the next case's snapshot.
    Child child(install + "/KstApp.exe", -1, c.prefix.c_str());
    ASSERT_TRUE(child.started()) << c.what;
    bool listed = false;
    for (const ProcessEntry& p : ProcessSnapshot())
      listed = listed || p.pid == static_cast<uint32_t>(child.pid());
    EXPECT_EQ(listed, c.listed) << c.what;
  }
}

// The wait status shows SIGKILL, not the exit code 3 that was passed, so termination here ends the
// process by signal.
TEST(Processes, TerminateEndsAChild) {
  testing::TempPrefix prefix;
  Child child(testing::ToolPath("machine_probe"));
  ASSERT_TRUE(child.started());
  EXPECT_TRUE(TerminateProcess(static_cast<uint32_t>(child.pid()), 3));
  int status = child.Wait();
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

// One above the kernel's pid_max can never be a live pid. The failure is reported through
// GetLastError as an invalid parameter.
TEST(Processes, TerminateOfAnIdThatCannotExistFails) {
  std::ifstream in("/proc/sys/kernel/pid_max");
  uint32_t pid_max = 0;
  ASSERT_TRUE(in >> pid_max);
  EXPECT_FALSE(TerminateProcess(pid_max + 1, 1));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

// --- Open processes -----------------------------------------------------------------

TEST(Processes, AnOpenProcessGivesItsModuleAndEnds) {
  testing::TempPrefix prefix;
  const std::string install = prefix.dir() + "/drive_c/Program Files/Kestrel";
  fs::create_directories(install);
  fs::copy_file(testing::ToolPath("machine_probe"), install + "/keyspy.exe");
  Child child(install + "/keyspy.exe");
  ASSERT_TRUE(child.started());
  const uint32_t pid = static_cast<uint32_t>(child.pid());

  std::unique_ptr<ProcessHandle> process = ProcessHandle::Open(kProcessAllAccess, pid);
  ASSERT_NE(process, nullptr) << GetLastError();
  EXPECT_EQ(process->id(), pid);
  EXPECT_EQ(process->MainModulePath(), "C:\\Program Files\\Kestrel\\keyspy.exe");
  // A timeout of 0 only polls, and gives false while the probe is still running. The later call
  // waits up to 10,000 ms for the end that Terminate caused.
  EXPECT_FALSE(process->WaitForExit(0));
  EXPECT_TRUE(process->Terminate(0));
  EXPECT_TRUE(process->WaitForExit(10'000));
  // Reaping removes the ended child, so afterwards the pid names nothing. The checks below rely on
  // that: reading its module fails with a partial copy, terminating it is refused, and opening it
  // again gives null.
  const int status = child.Wait();
  EXPECT_TRUE(WIFSIGNALED(status));

  // Ended and gone: the handle reaches nothing any more.
  EXPECT_EQ(process->MainModulePath(), "");
  EXPECT_EQ(GetLastError(), kErrorPartialCopy);
  EXPECT_FALSE(process->Terminate(0));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_EQ(ProcessHandle::Open(kProcessAllAccess, pid), nullptr);
}

TEST(Processes, EachCallNeedsItsAccessRight) {
  Child child(testing::ToolPath("machine_probe"));
  ASSERT_TRUE(child.started());
  const uint32_t pid = static_cast<uint32_t>(child.pid());

  // Query plus read rights allow MainModulePath but not Terminate. The handle below with only the
  // terminate right allows the opposite.
  std::unique_ptr<ProcessHandle> query =
      ProcessHandle::Open(kProcessQueryInformation | kProcessVmRead, pid);
  ASSERT_NE(query, nullptr);
  EXPECT_FALSE(query->MainModulePath().empty());
  EXPECT_FALSE(query->Terminate(0));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);

  std::unique_ptr<ProcessHandle> terminate = ProcessHandle::Open(kProcessTerminate, pid);
  ASSERT_NE(terminate, nullptr);
  EXPECT_EQ(terminate->MainModulePath(), "");
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_TRUE(terminate->Terminate(1));
  // Reaps the probe that Terminate ended, so the destructor does not try to kill it again.
  child.Wait();
}

TEST(Processes, OpenRefusesWhatIsNotOurs) {
  std::ifstream in("/proc/sys/kernel/pid_max");
  uint32_t pid_max = 0;
  ASSERT_TRUE(in >> pid_max);
  // Each case fails to open with its own error code: pid 0 and a pid above pid_max are invalid
  // parameters, and asking to end pid 1 is refused.
  struct Case {
    const char* what;
    uint32_t pid;
    uint32_t access;
    uint32_t error;
  } cases[] = {
      {"id 0", 0, kProcessQueryInformation, kErrorInvalidParameter},
      {"no such process", pid_max + 1, kProcessQueryInformation, kErrorInvalidParameter},
      {"ending the first process", 1, kProcessTerminate, kErrorAccessDenied},
  };
  for (const Case& c : cases) {
    // Clearing the error first keeps a code left over from an earlier call from satisfying the
    // check.
    SetLastError(0);
    EXPECT_EQ(ProcessHandle::Open(c.access, c.pid), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

TEST(Processes, AProcessOfAnotherUserCannotBeOpened) {
  // Only root may setuid to another user, which is what the Child constructor does with a uid of 0
  // or more.
  if (geteuid() != 0) GTEST_SKIP() << "starting a process as another user needs root";
  Child child(testing::ToolPath("machine_probe"), /*uid=*/65534);
  ASSERT_TRUE(child.started());
  EXPECT_EQ(ProcessHandle::Open(kProcessAllAccess, static_cast<uint32_t>(child.pid())), nullptr);
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  // The snapshot still lists it, as Toolhelp lists every process.
  bool listed = false;
  // The loop stops testing once the pid has been found, because listed stays true from then on.
  for (const ProcessEntry& p : ProcessSnapshot())
    listed = listed || p.pid == static_cast<uint32_t>(child.pid());
  EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace kst::platform
