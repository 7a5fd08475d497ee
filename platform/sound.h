// Sounds (MessageBeep). The emulated workstation has no speaker: each sound
// is recorded as a line "MessageBeep 0x00000020" in <prefix>/run/sounds.txt,
// where tests and curious users can hear it.
#pragma once

#include <cstdint>
#include <string>

namespace kst::platform {

// MB_ICONQUESTION and friends pick the sound; 0xFFFFFFFF the simple beep.
bool MessageBeep(uint32_t type);

// Host path of the record.
std::string SoundRecordPath();

}  // namespace kst::platform
