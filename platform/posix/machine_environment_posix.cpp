#include <cstdlib>

#include "platform/machine.h"
#include "platform/machine_internal.h"
#include "platform/name_case.h"

namespace kst::platform {

std::string GetEnvironmentVariable(const std::string& name) {
  if (name.empty() || name.find('=') != std::string::npos) return "";
  // Windows names have no case, host names do: accept the spelling given and
  // the upper-case one (KESTREL_ENV_windir or KESTREL_ENV_WINDIR).
  for (const std::string& spelling : {name, UpperAscii(name)}) {
    const char* host = std::getenv(("KESTREL_ENV_" + spelling).c_str());
    if (host) return host;
  }
  return machine_internal::DefaultEnvironmentValue(Machine(), name);
}

}  // namespace kst::platform
