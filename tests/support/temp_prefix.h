// A throw-away machine prefix per test, and helpers to run the built tools.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace kst::testing {

// Creates a fresh machine in a new folder under $TMPDIR (or /tmp), makes it
// the prefix in force for this process, and removes it on destruction.
class TempPrefix {
 public:
  explicit TempPrefix(platform::CreateMachineOptions options = {});
  ~TempPrefix();
  TempPrefix(const TempPrefix&) = delete;
  TempPrefix& operator=(const TempPrefix&) = delete;

  const std::string& dir() const { return dir_; }
  // Host path of a Windows path inside this prefix (asserts that it maps).
  std::string Host(std::string_view windows_path) const;
  // Writes a host file with the given bytes, making its folders.
  void WriteHostFile(const std::string& host_path, std::string_view bytes) const;
  // The same by Windows path, and back ("" when missing).
  void Put(std::string_view windows_path, std::string_view bytes) const;
  std::string Get(std::string_view windows_path) const;
  bool Exists(std::string_view windows_path) const;

  // Options for a machine of the given Windows ("98", "xp" ...).
  static platform::CreateMachineOptions ForOs(const char* os);

 private:
  std::string dir_;
};

// Reads a whole host file; "" when missing.
std::string ReadHostFile(const std::string& host_path);

// Everything below a host folder: relative name ("/" between names, a
// folder's ending in "/") to content ("" for a folder); empty when missing.
std::map<std::string, std::string> HostTree(const std::string& host_folder);

// Path of a built program: a test helper beside the test, else the suite's
// program in $KESTREL_BIN (set by CTest), else in bin/ beside the test folder.
std::string ToolPath(std::string_view name);

struct ToolResult {
  int exit_code = -1;
  std::string output;  // stdout and stderr together (RunToolStreams: stdout)
  std::string error;   // RunToolStreams only: stderr
};
// Runs a program with arguments, KESTREL_PREFIX set to `prefix` and `env`
// added, and waits for it (stdin is /dev/null).
ToolResult RunTool(const std::vector<std::string>& argv, const std::string& prefix,
                   const std::map<std::string, std::string>& env = {});
// The same with stdout and stderr kept apart.
ToolResult RunToolStreams(const std::vector<std::string>& argv, const std::string& prefix,
                          const std::map<std::string, std::string>& env = {});

}  // namespace kst::testing
