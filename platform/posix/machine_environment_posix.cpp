#include <cctype>
#include <cstdlib>

#include "platform/machine.h"
#include "platform/machine_internal.h"

namespace kst::platform {

std::string GetEnvironmentVariable(const std::string& name) {
  if (name.empty() || name.find('=') != std::string::npos) return "";
  // Windows names have no case, host names do: accept the spelling given and
  // the upper-case one (KESTREL_ENV_windir or KESTREL_ENV_WINDIR).
  std::string upper = name;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const std::string& spelling : {name, upper}) {
    const char* host = std::getenv(("KESTREL_ENV_" + spelling).c_str());
    if (host) return host;
  }
  return machine_internal::DefaultEnvironmentValue(Machine(), name);
}

}  // namespace kst::platform
