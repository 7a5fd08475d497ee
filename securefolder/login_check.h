// What the login record means: the password is kept only as a digest of its
// first five characters and a sealed copy of the rest, and a login is checked
// against both. Also the password number "pwn" that stamps every .vxf.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/login_record.h"

namespace kst::securefolder {

// The check refuses shorter passwords; the dialogs ask for longer ones.
inline constexpr size_t kMinCheckedPasswordLength = 5;
inline constexpr size_t kMinChosenLength = 6;
// The plain password's buffer and the user name's field, without terminators.
inline constexpr size_t kMaxPasswordLength = 30;
inline constexpr size_t kMaxUserNameLength = sizeof(core::LoginRecord::user_name) - 1;
// Password numbers run 0..999 and then start again.
inline constexpr uint32_t kMaxPasswordNumber = 999;

// Writes the sealed tail and the digest of `password` for the record's user
// name into `record`.
void SealPassword(core::LoginRecord* record, std::string_view password);

// True when `record` holds `user` (exactly, case counts) and the sealed tail
// and digest of `password`.
bool RecordAccepts(const core::LoginRecord& record, std::string_view user,
                   std::string_view password);

// The login check: reads the stored record and tests the pair against it.
// On success *loaded receives the record as stored (when not null); on
// failure it is left alone, so a wrong password never empties the caller's
// record.
bool CheckLogin(std::string_view user, std::string_view password,
                core::LoginRecord* loaded = nullptr);

// Seals `password` into `record` when one is given, then stores the record.
bool SaveLoginRecord(core::LoginRecord* record, std::string_view password);

// The setting "pwn" (0 when absent or out of range) and its next value.
uint32_t CurrentPasswordNumber();
bool SetPasswordNumber(uint32_t number);
uint32_t NextPasswordNumber(uint32_t number);

}  // namespace kst::securefolder
