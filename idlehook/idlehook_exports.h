// The C exports of IdleHook.dll, bound by name by the main program.
#pragma once

#if defined(__GNUC__)
#define IDLEHOOK_EXPORT __attribute__((visibility("default")))
#else
#define IDLEHOOK_EXPORT
#endif

extern "C" {

// Idle watcher: keyboard and mouse hooks that stamp the last input time.
IDLEHOOK_EXPORT int IdleUIInit();
IDLEHOOK_EXPORT void IdleUITerm();
// Tick count of the newest input on the desktop (or of the host user's own
// input, where the host's display tells and it is newer).
IDLEHOOK_EXPORT unsigned long IdleUIGetLastInputTime();

// Password Entry Protection Gate: the keyboard hook kept at the head of the
// chain for password fields and browser pages, and the message hook that
// tells where keys go.
IDLEHOOK_EXPORT int PPSUIInit();
IDLEHOOK_EXPORT void PPSUITerm();

// Shields every keystroke everywhere while set.
IDLEHOOK_EXPORT void SetDataProtector();
IDLEHOOK_EXPORT void TermDataProtector();

}  // extern "C"
