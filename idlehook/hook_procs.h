// The three hook procedures and the steps the exports share.
#pragma once

#include <cstdint>

namespace kst::idlehook {

intptr_t KeyboardProc(int code, uintptr_t virtual_key, intptr_t key_flags);
intptr_t MessageProc(int code, uintptr_t removal, intptr_t msg);
intptr_t MouseProc(int code, uintptr_t message, intptr_t hook_data);

// Each installs its hook, storing the handle in the shared state, unless one
// is recorded there already.
void InstallKeyboardHook();
void InstallMouseHook();
void InstallMessageHook();
// Removes the hook in `slot` and clears it.
void RemoveHook(uint32_t& slot);

// Per-user flags the main program counts (HKCU\Software\Quillon\kstguard).
inline constexpr char kPasswordFlag[] = "numpwdp";
inline constexpr char kBrowserFlag[] = "numiep";

}  // namespace kst::idlehook
