// Bodies run at once, each in a forked child process of its own.
#pragma once

#include <functional>
#include <vector>

namespace kst::testing {

// Returns the children's exit codes in order (0 = the body returned true,
// 128 + signal when one was killed).
std::vector<int> RunChildren(const std::vector<std::function<bool()>>& bodies);

}  // namespace kst::testing
