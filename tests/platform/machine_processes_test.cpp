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

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The probe running until killed. Constructed once it has started: it
// reports on stdout after exec, so /proc already shows the new program.
class Child {
 public:
  explicit Child(const std::string& exe) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      execl(exe.c_str(), exe.c_str(), "wait", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char first = 0;
    started_ = read(fds[0], &first, 1) == 1;
    close(fds[0]);
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  pid_t pid() const { return pid_; }
  bool started() const { return started_; }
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
  EXPECT_EQ(ModulePathOf(reinterpret_cast<const void*>(&OwnModulePath)), OwnModulePath());
  const std::string libc = ModulePathOf(dlsym(RTLD_DEFAULT, "fopen"));
  EXPECT_TRUE(libc.starts_with("Z:\\")) << libc;
  EXPECT_NE(libc.find("libc"), std::string::npos) << libc;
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

TEST(Processes, TerminateEndsAChild) {
  testing::TempPrefix prefix;
  Child child(testing::ToolPath("machine_probe"));
  ASSERT_TRUE(child.started());
  EXPECT_TRUE(TerminateProcess(static_cast<uint32_t>(child.pid()), 3));
  int status = child.Wait();
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST(Processes, TerminateOfAnIdThatCannotExistFails) {
  std::ifstream in("/proc/sys/kernel/pid_max");
  uint32_t pid_max = 0;
  ASSERT_TRUE(in >> pid_max);
  EXPECT_FALSE(TerminateProcess(pid_max + 1, 1));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

}  // namespace
}  // namespace kst::platform
