/*
 * Creates a throw-away machine prefix per test and runs the built programs against it. The
 * constructor makes a unique host folder, creates the machine in its prefix subfolder and puts it
 * in force. The destructor stops services, closes registry hives, clears the prefix and deletes
 * the whole folder. Run forks a tool with KESTREL_PREFIX set and collects its output through
 * pipes.
 */
#include "tests/support/temp_prefix.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/services.h"

namespace kst::testing {
namespace fs = std::filesystem;

TempPrefix::TempPrefix(platform::CreateMachineOptions options) {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern is copied into a writable buffer
  // ending in a terminator.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kst-test-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    ADD_FAILURE() << "mkdtemp failed";
    // dir_ stays empty here, so the destructor deletes nothing.
    return;
  }
  dir_ = buf.data();
  options.prefix = dir_ + "/prefix";
  std::string error;
  if (!platform::CreateMachine(options, &error)) ADD_FAILURE() << "CreateMachine: " << error;
  // From here dir_ names the prefix subfolder, not the mkdtemp folder; the destructor removes its
  // parent to delete both.
  dir_ = options.prefix;
  platform::UsePrefix(dir_);
}

TempPrefix::~TempPrefix() {
  // A driver substitute a test started must not outlive the test.
  platform::StopAllServices();
  platform::CloseRegistryHives();
  platform::UsePrefix("");
  if (!dir_.empty()) {
    std::error_code ec;
    fs::path parent = fs::path(dir_).parent_path();
    // Read-only files inside would not stop root, but make it work for others too.
    for (auto it = fs::recursive_directory_iterator(parent, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // Symlinks are skipped because fs::permissions would change their targets, which may lie
      // outside the folder.
      if (!it->is_symlink())
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(parent, ec);
  }
}

std::string TempPrefix::Host(std::string_view windows_path) const {
  auto host = platform::ToHostPath(windows_path);
  EXPECT_TRUE(host.has_value()) << windows_path;
  return host.value_or(std::string());
}

void TempPrefix::WriteHostFile(const std::string& host_path, std::string_view bytes) const {
  fs::create_directories(fs::path(host_path).parent_path());
  std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TempPrefix::Put(std::string_view windows_path, std::string_view bytes) const {
  WriteHostFile(Host(windows_path), bytes);
}

std::string TempPrefix::Get(std::string_view windows_path) const {
  return ReadHostFile(Host(windows_path));
}

bool TempPrefix::Exists(std::string_view windows_path) const {
  return platform::GetFileAttributes(windows_path) != platform::kInvalidFileAttributes;
}

platform::CreateMachineOptions TempPrefix::ForOs(const char* os) {
  platform::CreateMachineOptions options;
  options.os = os;
  return options;
}

std::string ReadHostFile(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, std::string> HostTree(const std::string& host_folder) {
  std::map<std::string, std::string> tree;
  // A missing folder gives an empty map instead of reaching the iterator.
  if (!fs::exists(host_folder)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(host_folder)) {
    const std::string name = fs::relative(entry.path(), host_folder).generic_string();
    // Example: a folder a holding b.txt with content x gives {"a/": "", "a/b.txt": "x"}.
    tree[entry.is_directory() ? name + "/" : name] =
        entry.is_directory() ? "" : ReadHostFile(entry.path().string());
  }
  return tree;
}

std::string ToolPath(std::string_view name) {
  // Test helpers are built beside the tests, the suite's programs in bin/.
  const fs::path own = fs::read_symlink("/proc/self/exe").parent_path();
  if (fs::is_regular_file(own / std::string(name))) return (own / std::string(name)).string();
  const char* bin = std::getenv("KESTREL_BIN");
  if (bin && *bin) return std::string(bin) + "/" + std::string(name);
  return (own.parent_path() / "bin" / std::string(name)).string();
}

namespace {

ToolResult Run(const std::vector<std::string>& argv, const std::string& prefix,
               const std::map<std::string, std::string>& env, bool split) {
  ToolResult result;
  int out[2];
  // err stays at -1 when not split, so the child's close loop skips it.
  int err[2] = {-1, -1};
  if (pipe(out) != 0) return result;
  if (split && pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    // Without split, stderr shares the stdout pipe, so both streams land in output in the order
    // they were written.
    dup2(split ? err[1] : out[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]}) {
      if (fd >= 0) close(fd);
    }
    // With stdin on /dev/null, a tool that reads input gets end of file at once.
    FILE* devnull = std::fopen("/dev/null", "r");
    if (devnull) dup2(fileno(devnull), 0);
    setenv("KESTREL_PREFIX", prefix.c_str(), 1);
    // Tools run headless unless a test gives them a display.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails; 127 follows the shell's code for a command that could not
    // run.
    _exit(127);
  }
  // The parent closes its write ends so that read returns 0 once the child side has closed its
  // own.
  close(out[1]);
  if (split) close(err[1]);
  // Both pipes are drained together so that neither side can fill and stall.
  std::vector<pollfd> fds = {{out[0], POLLIN, 0}};
  if (split) fds.push_back({err[0], POLLIN, 0});
  // sinks lines up with fds: slot 0 is stdout, and slot 1 exists only when split.
  std::string* sinks[2] = {&result.output, &result.error};
  size_t open_fds = fds.size();
  while (open_fds > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        sinks[i]->append(chunk, static_cast<size_t>(n));
        continue;
      }
      // End of file or a read error closes that pipe and sets its fd to -1, which poll then
      // ignores.
      close(fds[i].fd);
      fds[i].fd = -1;
      --open_fds;
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The same mapping a shell uses: a kill by signal 9 reports 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& argv, const std::string& prefix,
                   const std::map<std::string, std::string>& env) {
  return Run(argv, prefix, env, false);
}

ToolResult RunToolStreams(const std::vector<std::string>& argv, const std::string& prefix,
                          const std::map<std::string, std::string>& env) {
  return Run(argv, prefix, env, true);
}

}  // namespace kst::testing
