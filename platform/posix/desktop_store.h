// The emulated desktop's records in <prefix>/run/desktop: windows, focus,
// cursor and installed hooks, read and rewritten whole under a lock that
// every process of the prefix takes. Linux backend only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/hooks.h"

namespace kst::platform::desktop {

struct HookRecord {
  Hhook handle = 0;
  int id = 0;
  std::string owner;  // identity of the installing process (pid and start time)
  uint32_t pid = 0;
  std::string endpoint;  // device that runs its procedure
};

struct State {
  uint32_t next_handle = 1;
  Hwnd focus = 0;
  Point cursor{-1, -1};
  std::vector<WindowInfo> windows;
  std::vector<HookRecord> hooks;  // oldest first
};

// Runs `change` on the current state under the lock and stores what it left
// (unless it returns false). False when the state could not be read or stored.
bool Update(const std::function<bool(State&)>& change);
// A copy of the current state.
State Read();

}  // namespace kst::platform::desktop
