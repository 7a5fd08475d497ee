// The login record: the 276-byte setting "option" of kst_sys.ini.
//
// The byte layout is shared with stored files, so every offset is pinned at
// compile time. Integers are little-endian (the only byte order we build for).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kst::core {

struct LoginRecord {
  char user_name[40];             // zero-terminated
  int32_t idle_minutes;           // auto-logout after this many idle minutes, 1..30
  char sealed_password_tail[44];  // sealed text, zero-terminated
  char password_digest[33];       // 32 lower-case hex characters and a terminator
  uint8_t reserved[53];           // not interpreted; kept as loaded
  char secure_folder_path[60];    // zero-terminated
  char remembered_user_name[40];  // zero-terminated
  uint8_t tail[2];                // not interpreted; kept as loaded
};

static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(LoginRecord) == 276);
static_assert(offsetof(LoginRecord, user_name) == 0);
static_assert(offsetof(LoginRecord, idle_minutes) == 40);
static_assert(offsetof(LoginRecord, sealed_password_tail) == 44);
static_assert(offsetof(LoginRecord, password_digest) == 88);
static_assert(offsetof(LoginRecord, reserved) == 121);
static_assert(offsetof(LoginRecord, secure_folder_path) == 174);
static_assert(offsetof(LoginRecord, remembered_user_name) == 234);
static_assert(offsetof(LoginRecord, tail) == 274);

inline constexpr int32_t kDefaultIdleMinutes = 6;
inline constexpr int32_t kMinIdleMinutes = 1;
inline constexpr int32_t kMaxIdleMinutes = 30;

// Text of a zero-terminated field; the whole field when it lacks a terminator.
template <size_t N>
std::string RecordText(const char (&field)[N]) {
  return std::string(field, std::find(field, field + N, '\0'));
}
// Stores `text` cut to fit with its terminator and zero-fills the rest.
template <size_t N>
void SetRecordText(char (&field)[N], std::string_view text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}

// Zero-fills *record, then reads "option" of section "kstguard". A missing or
// damaged entry (or an empty "dir") leaves the all-zero record. Idle minutes
// outside 1..30 become 6 in either case. Returns true when the stored record
// was read.
bool LoadLoginRecord(LoginRecord* record);
// Writes the whole record; false when "dir" is empty or the write fails.
bool SaveLoginRecord(const LoginRecord& record);

}  // namespace kst::core
