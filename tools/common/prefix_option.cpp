#include "tools/common/prefix_option.h"

#include "platform/machine.h"

namespace kst::tools {

void TakePrefixOption(std::vector<std::string>* args) {
  if (args->size() >= 2 && (*args)[0] == "--prefix") {
    platform::UsePrefix((*args)[1]);
    args->erase(args->begin(), args->begin() + 2);
  } else if (!args->empty() && (*args)[0].starts_with("--prefix=")) {
    platform::UsePrefix((*args)[0].substr(9));
    args->erase(args->begin());
  }
}

}  // namespace kst::tools
