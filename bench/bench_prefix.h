// A throw-away machine prefix under /tmp for a benchmark run: in force while
// it lives, removed with everything in it afterwards.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/machine.h"

namespace kst::bench {

class BenchPrefix {
 public:
  BenchPrefix() {
    char pattern[] = "/tmp/kst-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    root_ = pattern;
    platform::CreateMachineOptions options;
    options.prefix = root_ + "/prefix";
    std::string error;
    if (!platform::CreateMachine(options, &error)) std::fprintf(stderr, "%s\n", error.c_str());
  }
  ~BenchPrefix() {
    platform::UsePrefix("");
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }
  BenchPrefix(const BenchPrefix&) = delete;
  BenchPrefix& operator=(const BenchPrefix&) = delete;

  std::string Host(const std::string& windows_path) const {
    return platform::ToHostPath(windows_path).value_or("");
  }

 private:
  std::string root_;
};

}  // namespace kst::bench
