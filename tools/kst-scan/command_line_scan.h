// The scans of the command-line scanner: the product's own walks over given
// paths, the running processes or the whole machine, with one line per hit.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kst::scantool {

enum class Target { kPaths, kQuick, kFull };

struct Options {
  Target target = Target::kPaths;
  std::vector<std::string> paths;  // Windows paths of the prefix
  bool remove = false;
};

inline constexpr int kExitClean = 0;
inline constexpr int kExitFound = 1;
inline constexpr int kExitError = 2;

// Runs the scan in the prefix in force and prints to `out` (hits, summary)
// and `err` (one line per problem). Exit code: 0 nothing found, 1 threats
// found, 2 something could not be scanned or the suite is not installed.
int RunScan(const Options& options, std::FILE* out, std::FILE* err);

}  // namespace kst::scantool
