// The held keys live in the process environment, which every copy of the
// platform inside the process shares (the program's and each library's).
#include <cstdlib>
#include <string>

#include "platform/key_state.h"

namespace kst::platform {
namespace {

constexpr char kHeldKeysVariable[] = "KESTREL_KEYS_HELD";

}  // namespace

int16_t GetKeyState(int virtual_key) {
  const char* held = std::getenv(kHeldKeysVariable);
  if (!held) return 0;
  const std::string list = std::string(",") + held + ",";
  const std::string key = "," + std::to_string(virtual_key) + ",";
  return list.find(key) == std::string::npos ? 0 : static_cast<int16_t>(0x8000);
}

void SetKeysHeld(std::initializer_list<int> virtual_keys) {
  std::string list;
  for (int key : virtual_keys) {
    if (!list.empty()) list += ',';
    list += std::to_string(key);
  }
  if (list.empty()) {
    unsetenv(kHeldKeysVariable);
  } else {
    setenv(kHeldKeysVariable, list.c_str(), 1);
  }
}

}  // namespace kst::platform
