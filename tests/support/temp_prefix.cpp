#include "tests/support/temp_prefix.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/registry.h"

namespace kst::testing {
namespace fs = std::filesystem;

TempPrefix::TempPrefix(platform::CreateMachineOptions options) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kst-test-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  dir_ = buf.data();
  options.prefix = dir_ + "/prefix";
  std::string error;
  if (!platform::CreateMachine(options, &error)) ADD_FAILURE() << "CreateMachine: " << error;
  dir_ = options.prefix;
  platform::UsePrefix(dir_);
}

TempPrefix::~TempPrefix() {
  platform::CloseRegistryHives();
  platform::UsePrefix("");
  if (!dir_.empty()) {
    std::error_code ec;
    fs::path parent = fs::path(dir_).parent_path();
    // Read-only files inside would not stop root, but make it work for others too.
    for (auto it = fs::recursive_directory_iterator(parent, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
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

std::string ReadHostFile(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string ToolPath(std::string_view name) {
  const char* bin = std::getenv("KESTREL_BIN");
  if (bin && *bin) return std::string(bin) + "/" + std::string(name);
  return (fs::read_symlink("/proc/self/exe").parent_path() / std::string(name)).string();
}

ToolResult RunTool(const std::vector<std::string>& argv, const std::string& prefix,
                   const std::map<std::string, std::string>& env) {
  ToolResult result;
  int pipefd[2];
  if (pipe(pipefd) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 1);
    dup2(pipefd[1], 2);
    close(pipefd[0]);
    close(pipefd[1]);
    FILE* devnull = std::fopen("/dev/null", "r");
    if (devnull) dup2(fileno(devnull), 0);
    setenv("KESTREL_PREFIX", prefix.c_str(), 1);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipefd[1]);
  char chunk[4096];
  ssize_t n;
  while ((n = read(pipefd[0], chunk, sizeof chunk)) > 0) result.output.append(chunk, n);
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace kst::testing
