// The state every process that maps the library shares: the ".IdlHook"
// section of eleven 32-bit words, in this order.
#pragma once

#include <atomic>
#include <cstdint>

namespace kst::idlehook {

struct SharedState {
  uint32_t keyboard_hook;
  uint32_t mouse_hook;
  uint32_t message_hook;
  uint32_t last_input;  // tick count of the newest input
  int32_t mouse_x;
  int32_t mouse_y;
  uint32_t password_field;  // the newest key-down went to a password edit field
  uint32_t browser;         // ... to a window of class "Internet Explorer_Server"
  uint32_t idle_on;
  uint32_t pepg_on;
  uint32_t data_protector_on;
};
static_assert(sizeof(SharedState) == 44);

inline constexpr char kSectionName[] = ".IdlHook";

// The mapped section of this process. When no hook it records is still
// installed (every process that used it has gone), it starts afresh, as a
// section does once the last process unmaps it.
SharedState& State();

// Whole-word access: hook procedures in many processes write without locks.
inline uint32_t Load(const uint32_t& word) {
  return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(word)).load();
}
inline void Store(uint32_t& word, uint32_t value) { std::atomic_ref<uint32_t>(word).store(value); }
inline int32_t Load(const int32_t& word) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(word)).load();
}
inline void Store(int32_t& word, int32_t value) { std::atomic_ref<int32_t>(word).store(value); }

}  // namespace kst::idlehook
