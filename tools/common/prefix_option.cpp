/*
 * Takes --prefix out of the arguments and puts it in force; a value-less or empty option changes
 * nothing.
 */
#include "tools/common/prefix_option.h"

#include "platform/machine.h"
#include "tools/common/tool_command_line.h"

namespace kst::tools {

void TakePrefixOption(std::vector<std::string>* args) {
  std::string prefix;
  std::string error;
  if (TakeOption(args, "--prefix", &prefix, &error) && !prefix.empty()) platform::UsePrefix(prefix);
}

}  // namespace kst::tools
