// The suite's name and build as its programs and tools report them.
#pragma once

namespace kst::core {

inline constexpr char kProductName[] = "Kestrel";
// The program's own build: an update head announcing a higher one means a
// newer program is available.
inline constexpr int kProgramBuild = 396;
inline constexpr char kProgramBuildText[] = "396";

}  // namespace kst::core
