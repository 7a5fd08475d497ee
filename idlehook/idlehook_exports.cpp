/*
 * C exports that switch the idle watcher and the password gate on and off. Both features use the
 * one keyboard hook, so each Term removes it only while the other feature's flag is clear. Each
 * Init sets its flag before installing its hooks.
 */
#include "idlehook/idlehook_exports.h"

#include "idlehook/hook_procs.h"
#include "idlehook/hook_state.h"
#include "platform/clock.h"
#include "platform/hooks.h"

using kst::idlehook::Load;
using kst::idlehook::State;
using kst::idlehook::Store;

extern "C" {

int IdleUIInit() {
  Store(State().idle_on, 1);
  kst::idlehook::InstallKeyboardHook();
  kst::idlehook::InstallMouseHook();
  Store(State().last_input, kst::platform::CurrentClock().TickCount());
  return 1;
}

void IdleUITerm() {
  Store(State().idle_on, 0);
  kst::idlehook::RemoveHook(State().mouse_hook);
  if (!Load(State().pepg_on)) kst::idlehook::RemoveHook(State().keyboard_hook);
}

unsigned long IdleUIGetLastInputTime() {
  uint32_t last = Load(State().last_input);
  if (std::optional<uint32_t> idle = kst::platform::HostInputIdleMs()) {
    // With tick 10000 and host idle 3000, host_last is 7000. It replaces a stamp of 5000 because
    // the signed difference 2000 is positive; for a stamp of 0xFFFFFF00 and host_last 0x100, the
    // difference is 0x200, also newer.
    const uint32_t host_last = kst::platform::CurrentClock().TickCount() - *idle;
    // Newer in tick order, across a wrap of the count.
    if (static_cast<int32_t>(host_last - last) > 0) last = host_last;
  }
  return last;
}

int PPSUIInit() {
  Store(State().pepg_on, 1);
  kst::idlehook::InstallKeyboardHook();
  kst::idlehook::InstallMessageHook();
  return 1;
}

void PPSUITerm() {
  Store(State().pepg_on, 0);
  kst::idlehook::RemoveHook(State().message_hook);
  if (!Load(State().idle_on)) kst::idlehook::RemoveHook(State().keyboard_hook);
}

void SetDataProtector() { Store(State().data_protector_on, 1); }

void TermDataProtector() { Store(State().data_protector_on, 0); }

}  // extern "C"
