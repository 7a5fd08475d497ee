// The folder of the suite's programs, which some benchmarks install or run.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace kst::bench {

// KESTREL_BIN when set, else bin/ beside the benchmarks' own folder.
inline std::filesystem::path SuiteBin() {
  if (const char* bin = std::getenv("KESTREL_BIN"); bin && *bin) return bin;
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
}

}  // namespace kst::bench
