// "--prefix DIR" (or "--prefix=DIR") anywhere among the arguments. Programs
// that start with StartTool (tool_command_line.h) have it taken already.
#pragma once

#include <string>
#include <vector>

namespace kst::tools {

// Removes a prefix option from `args` and makes that prefix the one in force
// (UsePrefix). Without the option the usual discovery applies.
void TakePrefixOption(std::vector<std::string>* args);

}  // namespace kst::tools
