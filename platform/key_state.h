// Keyboard state as a program sees it (GetKeyState).
//
// The emulated desktop has no keyboard of its own. A host program that acts
// for the user's hands (explorer.exe invoking a menu command with Shift held)
// says which keys are down; the state then holds for the whole process,
// including the server libraries it has loaded.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace kst::platform {

inline constexpr int kVkShift = 0x10;
inline constexpr int kVkControl = 0x11;
inline constexpr int kVkMenu = 0x12;  // Alt

// The high bit (0x8000) is set while the key is down.
int16_t GetKeyState(int virtual_key);

// The keys held from now on in this process (none: all released).
void SetKeysHeld(std::initializer_list<int> virtual_keys);

}  // namespace kst::platform
