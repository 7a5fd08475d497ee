/*
 * Tells Windows paths from host paths and supplies a machine prefix for tools: the one LoadMachine
 * finds, or else a throw-away machine made under /tmp. ScratchPrefix owns that temporary tree, and
 * its destructor takes the prefix out of force and deletes the tree, so it must outlive every use
 * of the prefix.
 */
#include "tools/common/scratch_prefix.h"

#include <stdlib.h>

#include <cctype>
#include <filesystem>

#include "platform/files.h"
#include "platform/machine.h"

namespace kst::tools {

namespace fs = std::filesystem;

bool IsWindowsPath(const std::string& path) {
  const bool drive =
      path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  return drive || path.find('\\') != std::string::npos;
}

std::string ToProgramPath(const std::string& path) {
  if (IsWindowsPath(path)) return path;
  return platform::ToWindowsPath(fs::absolute(path).lexically_normal().string());
}

ScratchPrefix::~ScratchPrefix() {
  if (root_.empty()) return;
  // Cleared before deletion, so no prefix stays in force over a removed tree; removal errors are
  // ignored.
  platform::UsePrefix("");
  std::error_code ec;
  fs::remove_all(root_, ec);
}

bool ScratchPrefix::Make(std::string* error) {
  char pattern[] = "/tmp/kst-prefix-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    *error = "cannot make a scratch prefix under /tmp";
    return false;
  }
  root_ = pattern;
  platform::CreateMachineOptions options;
  options.prefix = root_ + "/prefix";
  return platform::CreateMachine(options, error);
}

bool EnsurePrefix(const std::vector<std::string>& paths, ScratchPrefix* scratch,
                  std::string* error) {
  if (platform::LoadMachine(error)) return true;
  for (const std::string& path : paths) {
    if (IsWindowsPath(path)) {
      *error += " (Windows paths need a machine prefix: --prefix DIR or KESTREL_PREFIX)";
      return false;
    }
  }
  return scratch->Make(error);
}

}  // namespace kst::tools
