// Tools that take host paths work without a machine prefix too: the files are
// reached through the Z: drive of a throw-away prefix that lives as long as
// the tool.
#pragma once

#include <string>
#include <vector>

namespace kst::tools {

// A Windows path names a drive ("C:...") or holds a backslash.
bool IsWindowsPath(const std::string& path);

// Host paths become the Windows path the program would see for them.
std::string ToProgramPath(const std::string& path);

class ScratchPrefix {
 public:
  ScratchPrefix() = default;
  ~ScratchPrefix();
  ScratchPrefix(const ScratchPrefix&) = delete;
  ScratchPrefix& operator=(const ScratchPrefix&) = delete;

  // Makes a fresh machine under /tmp and puts it in force.
  bool Make(std::string* error);

 private:
  std::string root_;
};

// True when a prefix is in force, or `scratch` made one because `paths`
// holds host paths only.
bool EnsurePrefix(const std::vector<std::string>& paths, ScratchPrefix* scratch,
                  std::string* error);

}  // namespace kst::tools
