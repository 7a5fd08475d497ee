// The leading "--prefix DIR" (or "--prefix=DIR") that every tool accepts.
#pragma once

#include <string>
#include <vector>

namespace kst::tools {

// Removes a leading prefix option from `args` and makes that prefix the one
// in force (UsePrefix). Without the option the usual discovery applies.
void TakePrefixOption(std::vector<std::string>* args);

}  // namespace kst::tools
