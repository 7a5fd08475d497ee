#include "idlehook/hook_state.h"

#include <cstdlib>
#include <memory>

#include "platform/hooks.h"
#include "platform/sync.h"

namespace kst::idlehook {
namespace {

constexpr SharedState kInitial = {0, 0, 0, 0, -1, -1, 0, 0, 0, 0, 0};

// A process-local stand-in when the section cannot be mapped, so the hooks
// still work for this process.
SharedState g_fallback = kInitial;

SharedState* Map() {
  static std::unique_ptr<platform::SharedSection> section =
      platform::SharedSection::Open(kSectionName, sizeof(SharedState), &kInitial);
  if (!section) return &g_fallback;
  auto* state = static_cast<SharedState*>(section->data());
  if (!platform::IsHookInstalled(Load(state->keyboard_hook)) &&
      !platform::IsHookInstalled(Load(state->mouse_hook)) &&
      !platform::IsHookInstalled(Load(state->message_hook))) {
    *state = kInitial;
  }
  return state;
}

}  // namespace

SharedState& State() {
  static SharedState* state = Map();
  return *state;
}

}  // namespace kst::idlehook
